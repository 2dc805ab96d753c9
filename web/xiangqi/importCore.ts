// The slice of the board model and the move rules that the import readers use,
// gathered in one place so the readers import a single module.
// (Destinations of notation moves and the set-up side to move are local
// versions until the rules core offers them.)
import { fileToCol, normalizeBoard } from './board';
import type { Board, PieceType, Side, Square } from './board';
import { isInCheck } from './moves';

export type { Board, Piece, PieceType, Side, Square } from './board';
export { boardFromFen, cloneBoard, fileToCol, colToFile, findPiecesOnFile, getSquare, initialBoard, PIECES } from './board';
export { boardToFen, sideFromFen } from './fen';
export { coordToUci, moveToUci, parseUciMove, uciToCoord } from './uci';

export type { MoveCheck } from './moves';
export { applyValidatedMove, findKing, isInCheck, isMoveLegalForPlay, kingsFaceEachOther } from './moves';

/** A new board with no piece on it. */
export function emptyBoard(): Board {
  return normalizeBoard(null);
}

export function forwardDir(side: Side): number {
  return side === 'red' ? 1 : -1;
}

export interface ParsedNotation {
  raw: string;
  type: PieceType;
  fromFile: number;
  action: 'advance' | 'retreat' | 'sideways';
  target: number;
  flags: string[];
  disambig?: 'front' | 'rear';
}

export function computeDestination(parsed: ParsedNotation, from: Square, side: Side): Square | null {
  const dir = forwardDir(side);
  const t = parsed.target;
  if (parsed.action === 'sideways') {
    if (t < 1 || t > 9) return null;
    return { col: fileToCol(t, side), row: from.row };
  }
  const sign = parsed.action === 'advance' ? 1 : -1;
  switch (parsed.type) {
    case 'C':
      if (parsed.action === 'retreat') return null;
      return t === 1 ? { col: from.col, row: from.row + dir } : null;
    case 'X':
    case 'P':
    case 'Tg':
      if (t < 1) return null;
      return { col: from.col, row: from.row + t * dir * sign };
    default: {
      if (t < 1 || t > 9) return null;
      const col = fileToCol(t, side);
      const dc = Math.abs(col - from.col);
      let rows: number;
      if (parsed.type === 'T') {
        if (dc !== 2) return null;
        rows = 2;
      } else if (parsed.type === 'S') {
        if (dc !== 1) return null;
        rows = 1;
      } else if (dc === 1) rows = 2;
      else if (dc === 2) rows = 1;
      else return null;
      return { col, row: from.row + rows * dir * sign };
    }
  }
}

export function resolveSetupSideToMove(board: Board): { ok: true; side: Side } | { ok: false; code: 'both_in_check' } {
  const r = isInCheck(board, 'red');
  const b = isInCheck(board, 'black');
  if (r && b) return { ok: false, code: 'both_in_check' };
  return { ok: true, side: b ? 'black' : 'red' };
}

