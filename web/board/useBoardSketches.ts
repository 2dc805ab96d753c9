// The two small state holders behind the user's sketches and marks. Both are
// keyed by the position shown: another position starts with a clean board.
import { useCallback, useState } from 'react';
import type { Square } from '../xiangqi/board';
import { addSketch, removeSketch, toggleSquare, type Sketch } from './sketchGeometry';

export const EMPTY_SKETCHES: readonly Sketch[] = Object.freeze([]) as readonly Sketch[];
export const EMPTY_COORDS: readonly Square[] = Object.freeze([]) as readonly Square[];

type SketchState = { key: string; sketches: readonly Sketch[]; preview: Sketch | null };

export function useBoardSketches(positionKey: string) {
  const [state, setState] = useState<SketchState>({ key: positionKey, sketches: EMPTY_SKETCHES, preview: null });
  // A new position empties the list during this very render, so the old
  // sketches are never drawn over the new position.
  let current = state;
  if (state.key !== positionKey) {
    current = { key: positionKey, sketches: EMPTY_SKETCHES, preview: null };
    setState(current);
  }
  const update = useCallback(
    (f: (list: readonly Sketch[]) => readonly Sketch[]) =>
      setState((s) => ({ ...s, sketches: f(s.sketches), preview: null })),
    [],
  );
  const setPreview = useCallback((preview: Sketch | null) => setState((s) => ({ ...s, preview })), []);
  const commitStroke = useCallback((from: Square, to: Square) => update((l) => addSketch(l, from, to)), [update]);
  const undoSketch = useCallback(() => update((l) => (l.length ? l.slice(0, -1) : l)), [update]);
  const removeSketchAt = useCallback((index: number) => update((l) => removeSketch(l, index)), [update]);
  const clearSketches = useCallback(() => update(() => EMPTY_SKETCHES), [update]);
  return {
    sketches: current.sketches,
    preview: current.preview,
    setPreview,
    commitStroke,
    undoSketch,
    removeSketchAt,
    clearSketches,
  };
}

export function useBoardMarks(positionKey: string) {
  const [state, setState] = useState<{ key: string; marks: readonly Square[] }>({
    key: positionKey,
    marks: EMPTY_COORDS,
  });
  let current = state;
  if (state.key !== positionKey) {
    current = { key: positionKey, marks: EMPTY_COORDS };
    setState(current);
  }
  const toggleMark = useCallback(
    (square: Square) => setState((s) => ({ ...s, marks: toggleSquare(s.marks, square) })),
    [],
  );
  const clearMarks = useCallback(() => setState((s) => ({ ...s, marks: EMPTY_COORDS })), []);
  return { marks: current.marks, toggleMark, clearMarks };
}
