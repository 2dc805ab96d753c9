// Spoken labels of the board's squares for screen readers.
import type { Board, Square } from '../xiangqi/board';

export type Translate = (key: string, options?: Record<string, unknown>) => string;

const has = (list: readonly Square[] | undefined, sq: Square) =>
  !!list?.some((s) => s.col === sq.col && s.row === sq.row);

export function squareAccessibilityLabel(
  square: Square,
  board: Board,
  selectedSquare: Square | null | undefined,
  legalTargets: readonly Square[] | undefined,
  t: Translate,
): string {
  const file = square.col + 1;
  const rank = 10 - square.row;
  const piece = board[square.row]?.[square.col] ?? null;
  const base = piece
    ? t('board.squarePiece', {
        side: t(piece.side === 'red' ? 'play.sideRed' : 'play.sideBlack'),
        piece: t(`board.pieceName.${piece.type}`),
        file,
        rank,
      })
    : t('board.squareEmpty', { file, rank });
  if (selectedSquare && selectedSquare.col === square.col && selectedSquare.row === square.row) {
    return t('board.squareSelected', { base });
  }
  if (has(legalTargets, square)) return t('board.squareLegal', { base });
  return base;
}

export function boardAccessibilityHint(t: Translate): string {
  return t('board.squareHint');
}
