// Hit tests and tap rules of the user's sketches: numbered arrows drawn by
// dragging between squares.
import type { Square } from '../xiangqi/board';

export type Sketch = { from: Square; to: Square };
export type Rect = { left: number; top: number; width: number; height: number };
type Px = (col: number) => number;
type Py = (row: number) => number;

/** A finger that moves further than this is drawing, not tapping. */
export const DRAG_THRESHOLD = 6;
/** A release with less movement than this is a tap. */
export const TAP_SLOP = 10;
export const DOUBLE_TAP_MS = 450;
export const DOUBLE_TAP_DISTANCE = 36;

/** The number badge of a sketch: near the arrow's head, where the number reads best. */
export function sketchLabelRect(sketch: Sketch, px: Px, py: Py, cell: number): Rect {
  const width = 0.5 * cell;
  const height = 0.42 * cell;
  const x1 = px(sketch.from.col);
  const y1 = py(sketch.from.row);
  const x2 = px(sketch.to.col);
  const y2 = py(sketch.to.row);
  const d = Math.hypot(x2 - x1, y2 - y1);
  let cx = x2;
  let cy = y2;
  if (d >= 1) {
    const back = ((1.12 * cell) / 2) * 0.95 - 0.18 * cell;
    cx = x2 - ((x2 - x1) / d) * back;
    cy = y2 - ((y2 - y1) / d) * back;
  }
  return { left: cx - width / 2, top: cy - height / 2, width, height };
}

export function hitSketchNumberIndex(
  x: number,
  y: number,
  sketches: readonly Sketch[],
  px: Px,
  py: Py,
  cell: number,
): number | null {
  const grow = 0.08 * cell;
  for (let i = sketches.length - 1; i >= 0; i--) {
    const r = sketchLabelRect(sketches[i], px, py, cell);
    if (x >= r.left - grow && x <= r.left + r.width + grow && y >= r.top - grow && y <= r.top + r.height + grow)
      return i;
  }
  return null;
}

function distanceToSegment(x: number, y: number, ax: number, ay: number, bx: number, by: number): number {
  const dx = bx - ax;
  const dy = by - ay;
  const len2 = dx * dx + dy * dy;
  const t = len2 === 0 ? 0 : Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / len2));
  return Math.hypot(x - (ax + t * dx), y - (ay + t * dy));
}

export function hitSketchBodyIndex(
  x: number,
  y: number,
  sketches: readonly Sketch[],
  px: Px,
  py: Py,
  cell: number,
): number | null {
  for (let i = sketches.length - 1; i >= 0; i--) {
    const s = sketches[i];
    const x1 = px(s.from.col);
    const y1 = py(s.from.row);
    const x2 = px(s.to.col);
    const y2 = py(s.to.row);
    const d = Math.hypot(x2 - x1, y2 - y1);
    const body = Math.max(0.2 * cell, d - 0.48 * cell);
    if (body <= 1 || d === 0) continue;
    const bx = x1 + ((x2 - x1) / d) * body;
    const by = y1 + ((y2 - y1) / d) * body;
    if (distanceToSegment(x, y, x1, y1, bx, by) <= 0.21 * cell) return i;
  }
  return null;
}

export type TapPoint = { t: number; x: number; y: number };

/** A second tap soon after and close to the first clears the sketch. */
export function isDoubleTap(previous: TapPoint | null, tap: TapPoint): boolean {
  if (!previous) return false;
  const dt = tap.t - previous.t;
  return dt >= 0 && dt <= DOUBLE_TAP_MS && Math.hypot(tap.x - previous.x, tap.y - previous.y) <= DOUBLE_TAP_DISTANCE;
}

/** The preview while dragging: to the square under the finger, or back to the start off the board. */
export function dragPreview(start: Square, under: Square | null): Sketch {
  return { from: start, to: under ?? start };
}

/** Index of the sketch that a new stroke from `start` continues, or -1. */
export function continuedSketchIndex(sketches: readonly Sketch[], start: Square | null): number {
  if (!start) return -1;
  for (let i = sketches.length - 1; i >= 0; i--) {
    if (sketches[i].to.col === start.col && sketches[i].to.row === start.row) return i;
  }
  return -1;
}

export function sameSquare(a: Square, b: Square): boolean {
  return a.col === b.col && a.row === b.row;
}

// ---------------------------------------------------------------- state

/** Sketch list operations; each clears the preview in the hook that uses them. */
export function addSketch(list: readonly Sketch[], from: Square, to: Square): readonly Sketch[] {
  return sameSquare(from, to) ? list : [...list, { from, to }];
}

export function removeSketch(list: readonly Sketch[], index: number): readonly Sketch[] {
  if (!Number.isInteger(index) || index < 0 || index >= list.length) return list;
  return list.filter((_, i) => i !== index);
}

export function toggleSquare(list: readonly Square[], square: Square): readonly Square[] {
  return list.some((s) => sameSquare(s, square)) ? list.filter((s) => !sameSquare(s, square)) : [...list, square];
}
