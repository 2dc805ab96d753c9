// Persisted store "solve-preferences": the sides the user plays when solving.
// Registered for the start-up restore; its fields and actions are still to come.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';

type State = RestoredFlag;

export const useSolvePreferenceStore = persistedStore<State>(
  {
    name: 'solve-preferences',
    partialize: () => ({}),
  },
  () => ({ _hasHydrated: false }),
);
