// Arrow shapes: the trimmed shaft and head of a move, hint or sketch arrow,
// and the spreading of choice arrows that share their squares.
import type { Square } from '../xiangqi/board';
import { BRANCH_GREEN } from '../platform/colors';

export const DEFAULT_CHOICE_COLOR = BRANCH_GREEN;
export const SKETCH_ARROW_COLOR = BRANCH_GREEN;

export type ArrowKind = { hint?: boolean; sketch?: boolean; trimStart?: boolean };

export type ArrowShape = {
  /** Shaft start and end after trimming. */
  sx: number;
  sy: number;
  ex: number;
  ey: number;
  length: number;
  /** The line's direction in degrees, 0 pointing right, clockwise on screen. */
  angle: number;
  thickness: number;
  headLength: number;
};

export function arrowThickness(kind: ArrowKind): number {
  return kind.sketch ? 5.75 : kind.hint ? 3.75 : 4.5;
}

export function arrowHeadLength(pieceSize: number, kind: ArrowKind): number {
  return pieceSize * (kind.sketch ? 0.4 : kind.hint ? 0.32 : 0.34);
}

/**
 * The drawn part of an arrow between two points: the shaft stops short of
 * the pieces at both ends (or only at the end without trimStart), less so on
 * short arrows, which keep a visible shaft and their whole head. Null only
 * when the points are less than a unit apart.
 */
export function arrowShape(
  x1: number,
  y1: number,
  x2: number,
  y2: number,
  pieceSize: number,
  kind: ArrowKind = {},
): ArrowShape | null {
  const dx = x2 - x1;
  const dy = y2 - y1;
  const d = Math.hypot(dx, dy);
  if (d < 1) return null;
  const trimStart = kind.trimStart !== false;
  const headLength = arrowHeadLength(pieceSize, kind);
  // The ends stop short of the pieces so the arrow reads between them. On a
  // one-point move the pieces touch and that trim would leave nothing (a hint
  // shown as given with nothing on the board), so a short arrow keeps a shaft
  // of one and a half head lengths and the trim shrinks to what is left.
  const k = (pieceSize / 2) * 0.95;
  const trimmed = d - (trimStart ? 2 * k : k);
  const minLength = Math.min(d, 1.5 * headLength);
  let start: number;
  let end: number;
  if (trimmed >= minLength) {
    start = trimStart ? k : 0;
    end = d - k;
  } else {
    const trim = d - minLength;
    start = trimStart ? trim / 2 : 0;
    end = trimStart ? d - trim / 2 : d - trim;
  }
  const ux = dx / d;
  const uy = dy / d;
  return {
    sx: x1 + ux * start,
    sy: y1 + uy * start,
    ex: x1 + ux * end,
    ey: y1 + uy * end,
    length: end - start,
    angle: (Math.atan2(dy, dx) * 180) / Math.PI,
    thickness: arrowThickness(kind),
    headLength,
  };
}

export type ChoiceMove = { from: Square; to: Square };

const sameMove = (a: ChoiceMove, b: ChoiceMove) =>
  a.from.col === b.from.col && a.from.row === b.from.row && a.to.col === b.to.col && a.to.row === b.to.row;

/**
 * Screen points of each choice arrow. Arrows with the same two squares are
 * spread side by side, perpendicular to their own direction, 0.14 cell apart,
 * so they never lie on top of each other whatever way they point.
 */
export function choiceArrowPoints(
  moves: readonly ChoiceMove[],
  px: (col: number) => number,
  py: (row: number) => number,
  cell: number,
): { x1: number; y1: number; x2: number; y2: number }[] {
  return moves.map((move, index) => {
    let n = 0;
    let i = 0;
    moves.forEach((other, j) => {
      if (!sameMove(move, other)) return;
      if (j < index) i++;
      n++;
    });
    const x1 = px(move.from.col);
    const y1 = py(move.from.row);
    const x2 = px(move.to.col);
    const y2 = py(move.to.row);
    const shift = (i - (n - 1) / 2) * 0.14 * cell;
    const d = Math.hypot(x2 - x1, y2 - y1);
    if (shift === 0 || d === 0) return { x1, y1, x2, y2 };
    // Unit normal of the arrow: its direction turned a quarter clockwise.
    const nx = -(y2 - y1) / d;
    const ny = (x2 - x1) / d;
    return { x1: x1 + nx * shift, y1: y1 + ny * shift, x2: x2 + nx * shift, y2: y2 + ny * shift };
  });
}

/** Which label format a choice arrow's badge uses: "Cách 2" names a method. */
export function choiceLabelKind(label: string): 'method' | 'footnote' {
  return /^Cách\s*\d/.test(label) ? 'method' : 'footnote';
}
