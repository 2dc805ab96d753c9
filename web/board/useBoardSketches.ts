// The two small state holders behind the user's sketches and marks. Both are
// keyed by the position shown: another position starts with a clean board.
// What was drawn is kept with the showing it was drawn in and read only
// during that showing, so a new position needs no state update of its own (a
// step is drawn in one pass).
import { useCallback, useRef, useState } from 'react';
import type { Square } from '../xiangqi/board';
import { addSketch, removeSketch, toggleSquare, type Sketch } from './sketchGeometry';

export const EMPTY_SKETCHES: readonly Sketch[] = Object.freeze([]) as readonly Sketch[];
export const EMPTY_COORDS: readonly Square[] = Object.freeze([]) as readonly Square[];

/**
 * State drawn for the position shown. Every change of `positionKey` starts a
 * new showing, and what was drawn in an earlier one is never read again, even
 * when an earlier key comes back.
 */
function useKeyedState<T>(positionKey: string, empty: T) {
  const showing = useRef({ key: positionKey, n: 0 });
  if (showing.current.key !== positionKey) showing.current = { key: positionKey, n: showing.current.n + 1 };
  const n = showing.current.n;
  const [state, setState] = useState<{ n: number; value: T }>({ n, value: empty });
  const current = state.n === n ? state.value : empty;
  const update = useCallback(
    (f: (value: T) => T) =>
      setState((s) => {
        const now = showing.current.n;
        return { n: now, value: f(s.n === now ? s.value : empty) };
      }),
    [empty],
  );
  return [current, update] as const;
}

type Sketches = { sketches: readonly Sketch[]; preview: Sketch | null };
const NO_SKETCHES: Sketches = { sketches: EMPTY_SKETCHES, preview: null };

export function useBoardSketches(positionKey: string) {
  const [current, change] = useKeyedState(positionKey, NO_SKETCHES);
  const update = useCallback(
    (f: (list: readonly Sketch[]) => readonly Sketch[]) => change((s) => ({ sketches: f(s.sketches), preview: null })),
    [change],
  );
  const setPreview = useCallback((preview: Sketch | null) => change((s) => ({ ...s, preview })), [change]);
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
  const [marks, change] = useKeyedState(positionKey, EMPTY_COORDS);
  const toggleMark = useCallback((square: Square) => change((m) => toggleSquare(m, square)), [change]);
  const clearMarks = useCallback(() => change(() => EMPTY_COORDS), [change]);
  return { marks, toggleMark, clearMarks };
}
