// The slice of the board model and the move rules that the import readers use,
// gathered in one place so the readers import a single module.
// (The set-up side to move is a local version until the rules core offers it.)
import { normalizeBoard } from './board';
import type { Board, Side } from './board';
import { isInCheck } from './moves';

export type { Board, Piece, PieceType, Side, Square } from './board';
export { boardFromFen, cloneBoard, fileToCol, colToFile, findPiecesOnFile, getSquare, initialBoard, PIECES } from './board';
export { boardToFen, sideFromFen } from './fen';
export { coordToUci, moveToUci, parseUciMove, uciToCoord } from './uci';

export type { MoveCheck } from './moves';
export { applyValidatedMove, findKing, isInCheck, isMoveLegal, isMoveLegalForPlay, kingsFaceEachOther } from './moves';
export { computeDestination, type ParsedNotation } from './notation';

/** A new board with no piece on it. */
export function emptyBoard(): Board {
  return normalizeBoard(null);
}

export function resolveSetupSideToMove(board: Board): { ok: true; side: Side } | { ok: false; code: 'both_in_check' } {
  const r = isInCheck(board, 'red');
  const b = isInCheck(board, 'black');
  if (r && b) return { ok: false, code: 'both_in_check' };
  return { ok: true, side: b ? 'black' : 'red' };
}

