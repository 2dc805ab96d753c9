// Perft (the moves counted to a depth) the two ways the page walks ahead: on a
// `BoardPosition`, and with `legalMovesFor` on a board changed in place.
import { otherSide, type Board, type Side } from '../board';
import { legalMovesFor } from '../moves';
import type { BoardPosition } from '../position';

export function positionPerft(pos: BoardPosition, depth: number): number {
  if (depth === 1) return pos.legalMoveCount();
  const moves = pos.legalMoves();
  let nodes = 0;
  for (let i = 0; i < moves.length; i++) {
    pos.makeMove(moves[i].from, moves[i].to);
    nodes += positionPerft(pos, depth - 1);
    pos.unmakeMove();
  }
  return nodes;
}

/** Leaves the board as it was given. */
export function boardPerft(board: Board, side: Side, depth: number): number {
  const moves = legalMovesFor(board, side);
  if (depth === 1) return moves.length;
  const next = otherSide(side);
  let nodes = 0;
  for (let i = 0; i < moves.length; i++) {
    const { from, to } = moves[i];
    const fromRow = board[from.row];
    const toRow = board[to.row];
    const piece = fromRow[from.col];
    const captured = toRow[to.col];
    toRow[to.col] = piece;
    fromRow[from.col] = null;
    nodes += boardPerft(board, next, depth - 1);
    fromRow[from.col] = piece;
    toRow[to.col] = captured;
  }
  return nodes;
}
