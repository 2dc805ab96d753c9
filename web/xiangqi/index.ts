// The rules core's public face: board model, FEN, UCI coordinates, move rules,
// game state and replay, adjudication, notation, the book item record, line
// tree navigation, setup rules and line validation. The readers of imported
// games stand apart in ./imports, so screens that only play or read do not
// carry them and their GBK table.
export * from './board';
export * from './fen';
export * from './uci';
export * from './moves';
export * from './notation';
export * from './gameState';
export * from './adjudication';
export * from './playRules';
export * from './cuc';
export * from './setup';
export * from './lineTree';
export * from './lineValidation';
export { BoardPosition } from './position';
