// The readers of imported games (FEN lists, PGN, CBR/CBL, XQF) with the GBK
// text decoding they need. Load this module only where an import happens.
export * from './importTree';
export * from './importFen';
export * from './importPgn';
export * from './importMoveText';
export * from './importCbr';
export * from './importXqf';
export * from './gbk';
