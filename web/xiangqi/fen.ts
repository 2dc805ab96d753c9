// Writing positions as FEN text and reading whose turn a FEN says it is.
import { BOARD_COLS, FEN_LETTERS, getSquare, type Board, type Side } from './board';

export function boardToFen(board: Board, side: Side, fullmove = 1): string {
  const ranks: string[] = [];
  for (let row = 9; row >= 0; row--) {
    let rank = '';
    let empty = 0;
    for (let col = 0; col < BOARD_COLS; col++) {
      const p = getSquare(board, col, row);
      if (!p) {
        empty++;
        continue;
      }
      if (empty) rank += String(empty);
      empty = 0;
      const letter = FEN_LETTERS[p.type] ?? '?';
      rank += p.side === 'red' ? letter.toUpperCase() : letter;
    }
    if (empty) rank += String(empty);
    ranks.push(rank);
  }
  return `${ranks.join('/')} ${side === 'red' ? 'w' : 'b'} - - 0 ${fullmove}`;
}

export function sideFromFen(fen: string): Side | null {
  const field = String(fen ?? '')
    .trim()
    .split(/\s+/)[1];
  if (field === 'w') return 'red';
  if (field === 'b') return 'black';
  return null;
}
