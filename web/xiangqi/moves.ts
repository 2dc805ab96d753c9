// Movement rules, the facing-kings rule, check and legal moves.
//
// `isMoveLegal` states the rules one move at a time, with the reason a move is
// refused. The generator in moveGen.ts answers first, for single moves as for
// the scans that ask "which moves are legal": it gives exactly the same moves in
// the same order, and the rules stated here name the reason of a refusal and
// cover the boards the generator does not model.
import {
  BOARD_COLS,
  BOARD_ROWS,
  cloneBoard,
  getSquare,
  otherSide,
  type Board,
  type Piece,
  type Side,
  type Square,
} from './board';
import { fastHasLegalMove, fastInCheck, fastLegalMoves, fastMoveAllowed } from './moveGen';
import { loadPosition } from './positionSync';

export type MoveFlag = 'check' | 'captureAdvisor';

export interface Move {
  side: Side;
  /** The move in Vietnamese notation. */
  notation: string;
  piece: Piece;
  from: Square;
  to: Square;
  captured?: Piece;
  flags?: MoveFlag[];
}

export type MoveCheck = { ok: true; from: Square; to: Square; captured?: Piece } | { ok: false; reason: string };

export interface FromTo {
  from: Square;
  to: Square;
}

export function isInPalace(col: number, row: number, side: Side): boolean {
  if (col < 3 || col > 5) return false;
  return side === 'red' ? row >= 0 && row <= 2 : row >= 7 && row <= 9;
}

function onBoard(sq: Square): boolean {
  return (
    !!sq &&
    Number.isInteger(sq.col) &&
    Number.isInteger(sq.row) &&
    sq.col >= 0 &&
    sq.col < BOARD_COLS &&
    sq.row >= 0 &&
    sq.row < BOARD_ROWS
  );
}

/** The first king of that side in row-major order. */
export function findKing(board: Board, side: Side): Square | null {
  for (let row = 0; row < BOARD_ROWS; row++) {
    for (let col = 0; col < BOARD_COLS; col++) {
      const p = getSquare(board, col, row);
      if (p && p.type === 'Tg' && p.side === side) return { col, row };
    }
  }
  return null;
}

export function kingsFaceEachOther(board: Board): boolean {
  const red = findKing(board, 'red');
  const black = findKing(board, 'black');
  if (!red || !black || red.col !== black.col) return false;
  const lo = Math.min(red.row, black.row);
  const hi = Math.max(red.row, black.row);
  for (let row = lo + 1; row < hi; row++) if (getSquare(board, red.col, row)) return false;
  return true;
}

function piecesBetween(board: Board, from: Square, to: Square): number {
  const dc = Math.sign(to.col - from.col);
  const dr = Math.sign(to.row - from.row);
  let count = 0;
  let col = from.col + dc;
  let row = from.row + dr;
  while (col !== to.col || row !== to.row) {
    if (getSquare(board, col, row)) count++;
    col += dc;
    row += dr;
  }
  return count;
}

const fail = (reason: string): MoveCheck => ({ ok: false, reason });

/** The movement rule of the piece on from, with the own-piece test first. */
function movementRule(board: Board, piece: Piece, from: Square, to: Square): string | null {
  const target = getSquare(board, to.col, to.row);
  if (target && target.side === piece.side) return 'Ô đích có quân cùng bên';
  const dc = Math.abs(to.col - from.col);
  const dr = Math.abs(to.row - from.row);
  const side = piece.side;
  switch (piece.type) {
    case 'X':
      if (dc !== 0 && dr !== 0) return 'Xe chỉ đi ngang hoặc dọc';
      if (piecesBetween(board, from, to) > 0) return 'Đường đi của Xe bị chặn';
      return null;
    case 'P': {
      if (dc !== 0 && dr !== 0) return 'Pháo chỉ đi ngang hoặc dọc';
      const between = piecesBetween(board, from, to);
      if (target) return between === 1 ? null : 'Pháo ăn quân phải nhảy qua đúng 1 quân';
      return between === 0 ? null : 'Pháo đi không ăn phải đi thẳng, không chướng';
    }
    case 'M': {
      if (!((dc === 1 && dr === 2) || (dc === 2 && dr === 1))) return 'Mã đi hình chữ L (1×2 hoặc 2×1)';
      const leg =
        dc === 1
          ? { col: from.col, row: from.row + Math.sign(to.row - from.row) }
          : { col: from.col + Math.sign(to.col - from.col), row: from.row };
      return getSquare(board, leg.col, leg.row) ? 'Chân Mã bị cản' : null;
    }
    case 'T':
      if (dc !== 2 || dr !== 2) return 'Tượng đi chéo 2 ô';
      if (side === 'red' && (from.row > 4 || to.row > 4)) return 'Tượng Đỏ không qua sông';
      if (side === 'black' && (from.row < 5 || to.row < 5)) return 'Tượng Đen không qua sông';
      return getSquare(board, (from.col + to.col) / 2, (from.row + to.row) / 2) ? 'Mắt Tượng bị cản' : null;
    case 'S':
      if (dc !== 1 || dr !== 1) return 'Sĩ đi chéo 1 ô';
      if (!isInPalace(from.col, from.row, side)) return 'Sĩ không ở trong cung';
      if (!isInPalace(to.col, to.row, side)) return 'Sĩ không ra khỏi cung';
      return null;
    case 'Tg':
      if (dc + dr !== 1) return 'Tướng chỉ đi 1 ô ngang hoặc dọc trong cung';
      if (!isInPalace(from.col, from.row, side)) return 'Tướng không ở trong cung';
      if (!isInPalace(to.col, to.row, side)) return 'Tướng không ra khỏi cung';
      return null;
    case 'C': {
      const forward = (to.row - from.row) * (side === 'red' ? 1 : -1);
      if (forward < 0) return 'Tốt không được lùi';
      if (forward === 0) {
        const crossed = side === 'red' ? from.row >= 5 : from.row <= 4;
        if (!crossed) return 'Tốt chưa qua sông không được đi ngang';
        return dc === 1 ? null : 'Tốt đi ngang chỉ 1 lộ';
      }
      return dc === 0 && dr === 1 ? null : 'Tốt tiến chỉ 1 ô theo hướng tiến';
    }
    default:
      return `Loại quân không hỗ trợ: ${(piece as Piece).type}`;
  }
}

/** The checks before any movement rule: why there is no piece of side on from to move, or null. */
function moverRefusal(board: Board, from: Square, to: Square, side: Side): MoveCheck | null {
  if (from?.col === to?.col && from?.row === to?.row) return fail('Điểm đi trùng điểm đến');
  if (!onBoard(from)) return fail('Tọa độ xuất phát ngoài bàn');
  if (!onBoard(to)) return fail('Tọa độ đích ngoài bàn');
  const piece = getSquare(board, from.col, from.row);
  if (!piece) return fail(`Không có quân tại (${from.col},${from.row})`);
  if (piece.side !== side) return fail('Quân xuất phát không thuộc bên đang đi');
  return null;
}

/**
 * The generator's answer for one move: true when it passes, false when it does
 * not, null when the generator does not model the board. Only a pass is taken
 * as it stands; a refusal is stated again by the rules below, which name the
 * reason.
 */
function generatorPasses(board: Board, from: Square, to: Square, play: boolean): boolean | null {
  const pos = loadPosition(board, true);
  return pos && fastMoveAllowed(pos, from.row * 9 + from.col, to.row * 9 + to.col, play);
}

function passed(board: Board, from: Square, to: Square): MoveCheck {
  const captured = getSquare(board, to.col, to.row);
  return captured ? { ok: true, from, to, captured } : { ok: true, from, to };
}

/** The movement rule and the facing kings, stated one rule at a time with its reason. */
function ruleByRule(board: Board, piece: Piece, from: Square, to: Square): MoveCheck {
  const refused = movementRule(board, piece, from, to);
  if (refused) return fail(refused);
  const after = cloneBoard(board);
  after[to.row][to.col] = piece;
  after[from.row][from.col] = null;
  if (kingsFaceEachOther(after)) return fail('Tướng đối mặt (không hợp lệ)');
  return passed(board, from, to);
}

/** Movement rules and the facing-kings rule; leaving one's own king attacked is not tested. */
export function isMoveLegal(board: Board, from: Square, to: Square, side: Side): MoveCheck {
  const refusal = moverRefusal(board, from, to, side);
  if (refusal) return refusal;
  if (generatorPasses(board, from, to, false)) return passed(board, from, to);
  return ruleByRule(board, getSquare(board, from.col, from.row) as Piece, from, to);
}

export function isMoveLegalForPlay(board: Board, from: Square, to: Square, side: Side): MoveCheck {
  const refusal = moverRefusal(board, from, to, side);
  if (refusal) return refusal;
  if (generatorPasses(board, from, to, true)) return passed(board, from, to);
  const check = ruleByRule(board, getSquare(board, from.col, from.row) as Piece, from, to);
  if (!check.ok) return check;
  const after = cloneBoard(board);
  after[to.row][to.col] = after[from.row][from.col];
  after[from.row][from.col] = null;
  if (isInCheck(after, side)) return fail('Tướng vẫn bị chiếu sau nước đi');
  return check;
}

/**
 * The lax check used when replaying recorded lines for audit: squares on the
 * board, a piece on from, no own piece on the target and, for a horse, the L
 * shape and its leg. Nothing else, and no side test.
 */
export function isMoveLegalAuditReplay(board: Board, from: Square, to: Square): MoveCheck {
  if (!onBoard(from)) return fail('Tọa độ xuất phát ngoài bàn');
  if (!onBoard(to)) return fail('Tọa độ đích ngoài bàn');
  const piece = getSquare(board, from.col, from.row);
  if (!piece) return fail(`Không có quân tại (${from.col},${from.row})`);
  const target = getSquare(board, to.col, to.row);
  if (target && target.side === piece.side) return fail('Ô đích có quân cùng bên');
  if (piece.type === 'M') {
    const refused = movementRule(board, piece, from, to);
    if (refused) return fail(refused);
  }
  return target ? { ok: true, from, to, captured: target } : { ok: true, from, to };
}

export interface ApplyOptions {
  auditReplay?: boolean;
}

/** Checks the move and, when it passes, makes it IN PLACE on the given board. */
export function applyValidatedMove(
  board: Board,
  from: Square,
  to: Square,
  side: Side,
  options: ApplyOptions = {},
): MoveCheck {
  const check = options?.auditReplay ? isMoveLegalAuditReplay(board, from, to) : isMoveLegal(board, from, to, side);
  if (check.ok) {
    const piece = board[from.row][from.col];
    board[to.row][to.col] = piece;
    board[from.row][from.col] = null;
  }
  return check;
}

/** True when some piece of bySide could move to that square under `isMoveLegal`. */
export function isSquareAttacked(board: Board, square: Square, bySide: Side): boolean {
  for (let row = 0; row < BOARD_ROWS; row++) {
    for (let col = 0; col < BOARD_COLS; col++) {
      const p = getSquare(board, col, row);
      if (p && p.side === bySide && isMoveLegal(board, { col, row }, square, bySide).ok) return true;
    }
  }
  return false;
}

const isSide = (side: unknown): side is Side => side === 'red' || side === 'black';

export function isInCheck(board: Board, side: Side): boolean {
  if (!isSide(side)) return false;
  const pos = loadPosition(board);
  if (pos) return fastInCheck(pos, side);
  const king = findKing(board, side);
  return !!king && isSquareAttacked(board, king, otherSide(side));
}

// Boards the generator does not model (a side with no king or several, or
// cells holding something that is not a piece) are scanned the long way.
function slowLegalMoves(board: Board, side: Side, firstOnly: boolean): FromTo[] {
  const moves: FromTo[] = [];
  for (let fr = 0; fr < BOARD_ROWS; fr++) {
    for (let fc = 0; fc < BOARD_COLS; fc++) {
      const p = getSquare(board, fc, fr);
      if (!p || p.side !== side) continue;
      const from = { col: fc, row: fr };
      for (let tr = 0; tr < BOARD_ROWS; tr++) {
        for (let tc = 0; tc < BOARD_COLS; tc++) {
          if (tr === fr && tc === fc) continue;
          const to = { col: tc, row: tr };
          if (isMoveLegalForPlay(board, from, to, side).ok) {
            moves.push({ from, to: { col: tc, row: tr } });
            if (firstOnly) return moves;
          }
        }
      }
    }
  }
  return moves;
}

/**
 * Every legal move of the side: its pieces in row-major order, each with its
 * targets in row-major order. The move values may be shared and frozen: copy
 * one before changing it.
 */
export function legalMovesFor(board: Board, side: Side): FromTo[] {
  if (!isSide(side)) return [];
  const pos = loadPosition(board);
  return pos ? fastLegalMoves(pos, side) : slowLegalMoves(board, side, false);
}

export function hasLegalMove(board: Board, side: Side): boolean {
  if (!isSide(side)) return false;
  const pos = loadPosition(board);
  return pos ? fastHasLegalMove(pos, side) : slowLegalMoves(board, side, true).length > 0;
}

/** No king, or no legal move: stalemate loses as checkmate does. */
export function isCheckmated(board: Board, side: Side): boolean {
  return !findKing(board, side) || !hasLegalMove(board, side);
}
