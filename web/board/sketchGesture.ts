// What a finger on the sketch layer means: a tap (toggle a mark, remove a
// sketch, clear all on a double tap) or a drag (draw a new sketch). Pure, so
// the rules can be tested without a screen; the layer feeds it points in its
// own coordinates.
import type { Square } from '../xiangqi/board';
import { coordFromBoardPoint, screenCol, screenRow } from './geometry';
import {
  DRAG_THRESHOLD,
  hitSketchBodyIndex,
  hitSketchNumberIndex,
  isDoubleTap,
  TAP_SLOP,
  type Sketch,
  type TapPoint,
} from './sketchGeometry';

export type SketchGestureProps = {
  margin: number;
  cell: number;
  flipped: boolean;
  mirrored: boolean;
  sketches: readonly Sketch[];
  onPreview?: (sketch: Sketch | null) => void;
  onCommit?: (from: Square, to: Square) => void;
  onRemove?: (index: number) => void;
  onClearAll?: () => void;
  allowDraw?: boolean;
  onSquarePress?: (square: Square) => void;
  threatMarkCount?: number;
};

export type SketchGesture = {
  /** Whether a touch starting here is the layer's. */
  wantsTouch(x: number, y: number): boolean;
  /** Whether a movement of (dx, dy) since the touch began makes the layer take it over. */
  wantsDrag(dx: number, dy: number): boolean;
  down(x: number, y: number): void;
  move(x: number, y: number): void;
  up(x: number, y: number, now: number): void;
  cancel(): void;
  /** A mouse double click. */
  doubleClick(): void;
};

export function createSketchGesture(props: () => SketchGestureProps): SketchGesture {
  let start: { x: number; y: number; square: Square | null; dragging: boolean } | null = null;
  let lastTap: TapPoint | null = null;

  const geometry = () => {
    const p = props();
    const px = (col: number) => p.margin + screenCol(col, p.flipped, p.mirrored) * p.cell;
    const py = (row: number) => p.margin + screenRow(row, p.flipped) * p.cell;
    const squareAt = (x: number, y: number) => coordFromBoardPoint(x, y, p.margin, p.cell, p.flipped, p.mirrored);
    return { p, px, py, squareAt };
  };
  const canDraw = () => props().allowDraw ?? true;
  const somethingToClear = () => props().sketches.length > 0 || (props().threatMarkCount ?? 0) > 0;
  const clearAll = () => {
    lastTap = null;
    const p = props();
    if (p.onClearAll && somethingToClear()) p.onClearAll();
  };
  const sketchAt = (x: number, y: number) => {
    const { p, px, py } = geometry();
    return (
      hitSketchNumberIndex(x, y, p.sketches, px, py, p.cell) ?? hitSketchBodyIndex(x, y, p.sketches, px, py, p.cell)
    );
  };

  return {
    wantsTouch(x, y) {
      const p = props();
      if (p.onSquarePress) return true;
      if (p.onClearAll && canDraw() && somethingToClear()) return true;
      return sketchAt(x, y) !== null;
    },
    wantsDrag(dx, dy) {
      return canDraw() && Math.hypot(dx, dy) > DRAG_THRESHOLD;
    },
    down(x, y) {
      const { p, px, py, squareAt } = geometry();
      // From a number badge, the new sketch continues the chain at its end.
      const badge = hitSketchNumberIndex(x, y, p.sketches, px, py, p.cell);
      start = { x, y, square: badge !== null ? p.sketches[badge].to : squareAt(x, y), dragging: false };
      p.onPreview?.(null);
    },
    move(x, y) {
      if (!start?.square) return;
      if (!start.dragging && Math.hypot(x - start.x, y - start.y) <= DRAG_THRESHOLD) return;
      if (!canDraw()) return;
      start.dragging = true;
      const { p, squareAt } = geometry();
      p.onPreview?.({ from: start.square, to: squareAt(x, y) ?? start.square });
    },
    up(x, y, now) {
      const g = start;
      start = null;
      if (!g) return;
      const { p, squareAt } = geometry();
      if (g.dragging) {
        p.onPreview?.(null);
        const end = squareAt(x, y);
        if (end && g.square) p.onCommit?.(g.square, end);
        return;
      }
      if (Math.hypot(x - g.x, y - g.y) >= TAP_SLOP) return;
      const tap = { t: now, x, y };
      if (isDoubleTap(lastTap, tap) && p.onClearAll && somethingToClear()) {
        clearAll();
        return;
      }
      lastTap = tap;
      if (p.onRemove) {
        const hit = sketchAt(x, y);
        if (hit !== null) {
          p.onRemove(hit);
          return;
        }
      }
      const square = squareAt(x, y);
      if (p.onSquarePress && square) p.onSquarePress(square);
    },
    cancel() {
      start = null;
      props().onPreview?.(null);
    },
    doubleClick() {
      clearAll();
    },
  };
}
