// Persisted store "saved-positions": saved positions and their groups.
// Registered for the start-up restore; its fields and actions are still to come.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';

type State = RestoredFlag;

export const useSavedPositionsStore = persistedStore<State>(
  {
    name: 'saved-positions',
    version: 4,
    partialize: () => ({}),
  },
  () => ({ _hasHydrated: false }),
);
