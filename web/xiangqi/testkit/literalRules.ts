// The rules written the slow, literal way: every piece of the side against every
// other square, each pair checked with the one-move rules at the end of this file
// on the board and, for the mover's king, by asking every enemy piece whether it
// could move onto it. The
// generator must give exactly these moves in exactly this order, and the
// one-move checks exactly these verdicts and reasons.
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
} from '../board';
import { isInPalace, type MoveCheck } from '../moves';

export function literalFindKing(board: Board, side: Side): Square | null {
  for (let row = 0; row < 10; row++)
    for (let col = 0; col < 9; col++) {
      const p = getSquare(board, col, row);
      if (p && p.type === 'Tg' && p.side === side) return { col, row };
    }
  return null;
}

export function literalIsSquareAttacked(board: Board, square: Square, bySide: Side): boolean {
  for (let row = 0; row < 10; row++)
    for (let col = 0; col < 9; col++) {
      const p = getSquare(board, col, row);
      if (p && p.side === bySide && literalIsMoveLegal(board, { col, row }, square, bySide).ok) return true;
    }
  return false;
}

export function literalIsInCheck(board: Board, side: Side): boolean {
  const king = literalFindKing(board, side);
  return !!king && literalIsSquareAttacked(board, king, otherSide(side));
}

/** `isMoveLegalForPlay` as first written, over the literal rules. */
export function literalPlayCheck(board: Board, from: Square, to: Square, side: Side): MoveCheck {
  const check = literalIsMoveLegal(board, from, to, side);
  if (!check.ok) return check;
  const after = cloneBoard(board);
  after[to.row][to.col] = after[from.row][from.col];
  after[from.row][from.col] = null;
  if (literalIsInCheck(after, side)) return fail('Tướng vẫn bị chiếu sau nước đi');
  return check;
}

export function literalIsMoveLegalForPlay(board: Board, from: Square, to: Square, side: Side): boolean {
  return literalPlayCheck(board, from, to, side).ok;
}

export function literalLegalMoves(board: Board, side: Side): { from: Square; to: Square }[] {
  const moves: { from: Square; to: Square }[] = [];
  for (let fr = 0; fr < 10; fr++)
    for (let fc = 0; fc < 9; fc++) {
      const p = getSquare(board, fc, fr);
      if (!p || p.side !== side) continue;
      for (let tr = 0; tr < 10; tr++)
        for (let tc = 0; tc < 9; tc++) {
          if (tr === fr && tc === fc) continue;
          if (literalIsMoveLegalForPlay(board, { col: fc, row: fr }, { col: tc, row: tr }, side))
            moves.push({ from: { col: fc, row: fr }, to: { col: tc, row: tr } });
        }
    }
  return moves;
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

function kingsFaceEachOther(board: Board): boolean {
  const red = literalFindKing(board, 'red');
  const black = literalFindKing(board, 'black');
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

/** `isMoveLegal` as first written: movement rules and the facing-kings rule; leaving one's own king attacked is not tested. */
export function literalIsMoveLegal(board: Board, from: Square, to: Square, side: Side): MoveCheck {
  if (from?.col === to?.col && from?.row === to?.row) return fail('Điểm đi trùng điểm đến');
  if (!onBoard(from)) return fail('Tọa độ xuất phát ngoài bàn');
  if (!onBoard(to)) return fail('Tọa độ đích ngoài bàn');
  const piece = getSquare(board, from.col, from.row);
  if (!piece) return fail(`Không có quân tại (${from.col},${from.row})`);
  if (piece.side !== side) return fail('Quân xuất phát không thuộc bên đang đi');
  const refused = movementRule(board, piece, from, to);
  if (refused) return fail(refused);
  const captured = getSquare(board, to.col, to.row);
  const after = cloneBoard(board);
  after[to.row][to.col] = piece;
  after[from.row][from.col] = null;
  if (kingsFaceEachOther(after)) return fail('Tướng đối mặt (không hợp lệ)');
  return captured ? { ok: true, from, to, captured } : { ok: true, from, to };
}
