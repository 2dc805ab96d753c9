// Persisted store "solve-preferences": the sides the user plays when solving,
// kept for every item until changed. null: the side that moves first in the line.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
import type { HumanSides } from './solutionLine';

type State = RestoredFlag & {
  humanSides: HumanSides | null;
  setHumanSides: (sides: HumanSides) => void;
};

/** Only a pair of booleans with at least one side on is a choice; anything else reads as none. */
export function restoredHumanSides(value: unknown): HumanSides | null {
  if (!value || typeof value !== 'object') return null;
  const { red, black } = value as Record<string, unknown>;
  if (typeof red !== 'boolean' || typeof black !== 'boolean' || (!red && !black)) return null;
  return { red, black };
}

export const useSolvePreferenceStore = persistedStore<State>(
  {
    name: 'solve-preferences',
    partialize: (s) => ({ humanSides: s.humanSides }),
    merge: (persisted, current) => ({
      ...current,
      humanSides: restoredHumanSides((persisted as Partial<State> | undefined)?.humanSides),
    }),
  },
  (set) => ({
    _hasHydrated: false,
    humanSides: null,
    setHumanSides: (sides) => set({ humanSides: restoredHumanSides(sides) }),
  }),
);
