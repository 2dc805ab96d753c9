// The rules core's public face: board model, FEN, UCI coordinates, move rules,
// game state and replay, adjudication, notation, the book item record, line
// tree navigation, setup rules, line validation, and the readers of imported
// games (FEN, PGN, CBR/CBL, XQF) with the GBK text decoding they need.
export * from './board';
export * from './fen';
export * from './uci';
export * from './moves';
export * from './notation';
export * from './gameState';
export * from './adjudication';
export * from './cuc';
export * from './setup';
export * from './lineTree';
export * from './lineValidation';
export * from './importTree';
export * from './importFen';
export * from './importPgn';
export * from './importMoveText';
export * from './importCbr';
export * from './importXqf';
export * from './gbk';
