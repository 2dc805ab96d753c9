// The rules core's public face: board model, FEN, UCI coordinates, move rules,
// adjudication, notation, line tree and setup rules.
export * from './board';
export * from './fen';
export * from './uci';
export * from './moves';
