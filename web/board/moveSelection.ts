// The board's own selection of a piece to move. A screen gives the legal
// destinations of every piece that may move and hears a move as (from, to);
// the board keeps which piece is selected, so no screen writes the select,
// reselect and deselect steps again. The rules stay with the screen: the board
// only reads the map it is given.
import { useCallback, useEffect, useState } from 'react';
import type { Board, Square } from '../xiangqi/board';

/** Legal destinations by the square of the piece that moves (keys from `squareKey`). */
export type MoveDests = ReadonlyMap<string, readonly Square[]>;

export const NO_DESTS: MoveDests = new Map();

export function squareKey(square: Square): string {
  return `${square.col},${square.row}`;
}

function sameSquare(a: Square, b: Square): boolean {
  return a.col === b.col && a.row === b.row;
}

/** The destinations of a list of moves, by the square each starts from. */
export function destsFromMoves(moves: Iterable<{ from: Square; to: Square }>): MoveDests {
  const dests = new Map<string, Square[]>();
  for (const { from, to } of moves) {
    const key = squareKey(from);
    const list = dests.get(key);
    if (list) list.push(to);
    else dests.set(key, [to]);
  }
  return dests;
}

/** What a press does to the selection. */
export type SelectionStep =
  | { kind: 'select'; square: Square }
  | { kind: 'deselect' }
  | { kind: 'move'; from: Square; to: Square }
  /** The press is not about moving: the screen may use it (to mark a square). */
  | { kind: 'pass' };

export function selectionStep(selected: Square | null, square: Square, dests: MoveDests): SelectionStep {
  if (selected && sameSquare(selected, square)) return { kind: 'deselect' };
  if (selected && dests.get(squareKey(selected))?.some((to) => sameSquare(to, square))) {
    return { kind: 'move', from: selected, to: square };
  }
  if (dests.has(squareKey(square))) return { kind: 'select', square };
  return { kind: 'pass' };
}

export interface MoveSelection {
  selected: Square | null;
  targets: readonly Square[];
  press(square: Square): void;
}

const NO_TARGETS: readonly Square[] = [];

/**
 * Keeps the selection for one board position: a selection made on another
 * board, or of a piece that may no longer move, is no selection. A press that
 * is not about moving goes to `onOtherPress` (the selection stays) or, with
 * none, clears the selection.
 */
export function useMoveSelection(
  board: Board,
  dests: MoveDests,
  onMove: (from: Square, to: Square) => boolean | void,
  onOtherPress?: (square: Square) => void,
): MoveSelection {
  const [held, setHeld] = useState<{ square: Square; board: Board } | null>(null);
  const selected = held && held.board === board && dests.has(squareKey(held.square)) ? held.square : null;
  // A selection that lapsed stays gone, also when its piece may move again.
  const lapsed = held !== null && selected === null;
  useEffect(() => {
    if (lapsed) setHeld(null);
  }, [lapsed]);
  const press = useCallback(
    (square: Square) => {
      const step = selectionStep(selected, square, dests);
      switch (step.kind) {
        case 'select':
          setHeld({ square: step.square, board });
          return;
        case 'deselect':
          setHeld(null);
          return;
        case 'move':
          // A move the screen refuses (a third repetition) leaves the piece selected.
          if (onMove(step.from, step.to) !== false) setHeld(null);
          return;
        case 'pass':
          if (onOtherPress) onOtherPress(square);
          else setHeld(null);
      }
    },
    [selected, dests, board, onMove, onOtherPress],
  );
  return { selected, targets: selected ? (dests.get(squareKey(selected)) ?? NO_TARGETS) : NO_TARGETS, press };
}
