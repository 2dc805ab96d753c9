// The rules written the slow, literal way: every piece of the side against every
// other square, each pair checked with `isMoveLegal` on the board and, for the
// mover's king, by asking every enemy piece whether it could move onto it. The
// generator must give exactly these moves in exactly this order.
import { cloneBoard, getSquare, otherSide, type Board, type Side, type Square } from '../board';
import { isMoveLegal } from '../moves';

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
      if (p && p.side === bySide && isMoveLegal(board, { col, row }, square, bySide).ok) return true;
    }
  return false;
}

export function literalIsInCheck(board: Board, side: Side): boolean {
  const king = literalFindKing(board, side);
  return !!king && literalIsSquareAttacked(board, king, otherSide(side));
}

export function literalIsMoveLegalForPlay(board: Board, from: Square, to: Square, side: Side): boolean {
  if (!isMoveLegal(board, from, to, side).ok) return false;
  const after = cloneBoard(board);
  after[to.row][to.col] = after[from.row][from.col];
  after[from.row][from.col] = null;
  return !literalIsInCheck(after, side);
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
