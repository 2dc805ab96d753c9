// The slice of the board model and the move rules that the import readers use,
// gathered in one place so the readers import a single module.
// (The move rules here are temporary local versions until the rules core offers them.)
import { cloneBoard, fileToCol, findPiecesOnFile, getSquare, normalizeBoard, PIECES } from './board';
import type { Board, Piece, PieceType, Side, Square } from './board';

export type { Board, Piece, PieceType, Side, Square } from './board';
export { boardFromFen, cloneBoard, fileToCol, colToFile, findPiecesOnFile, getSquare, initialBoard, PIECES } from './board';
export { boardToFen, sideFromFen } from './fen';
export { coordToUci, moveToUci, parseUciMove, uciToCoord } from './uci';

export type MoveCheck = { ok: true; from: Square; to: Square; captured?: Piece } | { ok: false; reason: string };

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

function inPalace(col: number, row: number, side: Side): boolean {
  return col >= 3 && col <= 5 && (side === 'red' ? row <= 2 : row >= 7) && row >= 0 && row <= 9;
}

export function findKing(board: Board, side: Side): Square | null {
  for (let row = 0; row < 10; row++)
    for (let col = 0; col < 9; col++) {
      const p = board[row][col];
      if (p && p.type === 'Tg' && p.side === side) return { col, row };
    }
  return null;
}

export function kingsFaceEachOther(board: Board): boolean {
  const r = findKing(board, 'red');
  const b = findKing(board, 'black');
  if (!r || !b || r.col !== b.col) return false;
  const lo = Math.min(r.row, b.row);
  const hi = Math.max(r.row, b.row);
  for (let row = lo + 1; row < hi; row++) if (board[row][r.col]) return false;
  return true;
}

function countBetween(board: Board, from: Square, to: Square): number {
  let n = 0;
  if (from.row === to.row) {
    for (let c = Math.min(from.col, to.col) + 1; c < Math.max(from.col, to.col); c++) if (board[from.row][c]) n++;
  } else {
    for (let r = Math.min(from.row, to.row) + 1; r < Math.max(from.row, to.row); r++) if (board[r][from.col]) n++;
  }
  return n;
}

function movementOk(board: Board, p: Piece, from: Square, to: Square): boolean {
  const dc = Math.abs(to.col - from.col);
  const dr = Math.abs(to.row - from.row);
  const target = board[to.row][to.col];
  switch (p.type) {
    case 'X':
      return (dc === 0 || dr === 0) && countBetween(board, from, to) === 0;
    case 'P':
      if (dc !== 0 && dr !== 0) return false;
      return target ? countBetween(board, from, to) === 1 : countBetween(board, from, to) === 0;
    case 'M':
      if (dc === 1 && dr === 2) return !board[from.row + Math.sign(to.row - from.row)][from.col];
      if (dc === 2 && dr === 1) return !board[from.row][from.col + Math.sign(to.col - from.col)];
      return false;
    case 'T':
      if (dc !== 2 || dr !== 2) return false;
      if (p.side === 'red' ? to.row > 4 || from.row > 4 : to.row < 5 || from.row < 5) return false;
      return !board[(from.row + to.row) / 2][(from.col + to.col) / 2];
    case 'S':
      return dc === 1 && dr === 1 && inPalace(from.col, from.row, p.side) && inPalace(to.col, to.row, p.side);
    case 'Tg':
      return dc + dr === 1 && inPalace(from.col, from.row, p.side) && inPalace(to.col, to.row, p.side);
    case 'C': {
      const fwd = (to.row - from.row) * forwardDir(p.side);
      if (dr === 0) {
        const crossed = p.side === 'red' ? from.row >= 5 : from.row <= 4;
        return crossed && dc === 1;
      }
      return dc === 0 && fwd === 1;
    }
  }
}

function onBoard(s: Square): boolean {
  return s.col >= 0 && s.col <= 8 && s.row >= 0 && s.row <= 9;
}

export function isMoveLegal(board: Board, from: Square, to: Square, side: Side): MoveCheck {
  if (from.col === to.col && from.row === to.row) return { ok: false, reason: 'Điểm đi trùng điểm đến' };
  if (!onBoard(from)) return { ok: false, reason: 'Tọa độ xuất phát ngoài bàn' };
  if (!onBoard(to)) return { ok: false, reason: 'Tọa độ đích ngoài bàn' };
  const p = board[from.row][from.col];
  if (!p) return { ok: false, reason: `Không có quân tại (${from.col},${from.row})` };
  if (p.side !== side) return { ok: false, reason: 'Quân xuất phát không thuộc bên đang đi' };
  const target = board[to.row][to.col];
  if (target && target.side === side) return { ok: false, reason: 'Ô đích có quân cùng bên' };
  if (!movementOk(board, p, from, to)) return { ok: false, reason: 'Nước đi sai luật' };
  const next = cloneBoard(board);
  next[to.row][to.col] = p;
  next[from.row][from.col] = null;
  if (kingsFaceEachOther(next)) return { ok: false, reason: 'Tướng đối mặt (không hợp lệ)' };
  return target ? { ok: true, from, to, captured: target } : { ok: true, from, to };
}

export function isSquareAttacked(board: Board, square: Square, bySide: Side): boolean {
  for (let row = 0; row < 10; row++)
    for (let col = 0; col < 9; col++) {
      const p = board[row][col];
      if (p && p.side === bySide && isMoveLegal(board, { col, row }, square, bySide).ok) return true;
    }
  return false;
}

export function isInCheck(board: Board, side: Side): boolean {
  const k = findKing(board, side);
  return !!k && isSquareAttacked(board, k, side === 'red' ? 'black' : 'red');
}

export function isMoveLegalForPlay(board: Board, from: Square, to: Square, side: Side): MoveCheck {
  const r = isMoveLegal(board, from, to, side);
  if (!r.ok) return r;
  const next = cloneBoard(board);
  next[to.row][to.col] = next[from.row][from.col];
  next[from.row][from.col] = null;
  if (isInCheck(next, side)) return { ok: false, reason: 'Tướng vẫn bị chiếu sau nước đi' };
  return r;
}

export function applyValidatedMove(board: Board, from: Square, to: Square, side: Side): MoveCheck {
  const r = isMoveLegal(board, from, to, side);
  if (!r.ok) return r;
  board[to.row][to.col] = board[from.row][from.col];
  board[from.row][from.col] = null;
  return r;
}

export function resolveSetupSideToMove(board: Board): { ok: true; side: Side } | { ok: false; code: 'both_in_check' } {
  const r = isInCheck(board, 'red');
  const b = isInCheck(board, 'black');
  if (r && b) return { ok: false, code: 'both_in_check' };
  return { ok: true, side: b ? 'black' : 'red' };
}

