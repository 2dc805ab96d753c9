// Which annotation of a line belongs to the half-move just played. A row holds
// a note after red's move, a note after black's and a comment for the whole
// row; at most one of them is shown at a time.
import type { Side } from '../xiangqi/board';
import type { MoveRow } from '../xiangqi/cuc';
import type { ResolvedBranch } from '../xiangqi/lineTree';

type Field = 'note' | 'blackNote' | 'comment';

const text = (s: string | undefined): string | null => {
  const t = typeof s === 'string' ? s.trim() : '';
  return t === '' ? null : t;
};

function fieldForHalf(row: MoveRow, side: Side): Field | null {
  if (side === 'red') {
    if (text(row.note)) return 'note';
    return text(row.comment) && !text(row.blackNote) ? 'comment' : null;
  }
  if (text(row.blackNote)) return 'blackNote';
  return text(row.comment) && !text(row.note) ? 'comment' : null;
}

export function annotationForHalf(row: MoveRow, side: Side): string | null {
  const field = fieldForHalf(row, side);
  return field ? text(row[field]) : null;
}

/** The row index and side of half-move number `step` (from 1), or null past the rows. */
function halfAt(rows: readonly MoveRow[], step: number): { index: number; side: Side } | null {
  if (!(step > 0)) return null;
  let n = 0;
  for (let index = 0; index < rows.length; index++) {
    const row = rows[index];
    if (row.red && ++n === step) return { index, side: 'red' };
    if (row.black && ++n === step) return { index, side: 'black' };
  }
  return null;
}

export function annotationAtHalfStep(rows: readonly MoveRow[], step: number, sideFilter?: Side | null): string | null {
  const half = halfAt(rows, step);
  if (!half || (sideFilter && sideFilter !== half.side)) return null;
  return annotationForHalf(rows[half.index], half.side);
}

export function floatingCommentForStack(
  line: ResolvedBranch | null,
  step: number,
  sideFilter?: Side | null,
): string | null {
  return line ? annotationAtHalfStep(line.moves, step, sideFilter) : null;
}

/**
 * The source text of the annotation shown from a translated line: the field is
 * chosen on the translated row (translation may empty a field) and read from
 * the source row at the same place, because narration is keyed by source text.
 */
export function originalFloatingCommentForStack(
  original: ResolvedBranch | null,
  localized: ResolvedBranch | null,
  step: number,
  sideFilter?: Side | null,
): string | null {
  if (!original || !localized) return null;
  const half = halfAt(localized.moves, step);
  if (!half || (sideFilter && sideFilter !== half.side)) return null;
  const field = fieldForHalf(localized.moves[half.index], half.side);
  const row = original.moves[half.index];
  return field && row ? text(row[field]) : null;
}
