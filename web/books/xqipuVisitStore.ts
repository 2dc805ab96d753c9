// Persisted store "xqipu-last-visit": the last opening, session and game visited.
// Registered for the start-up restore; its fields and actions are still to come.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';

type State = RestoredFlag;

export const useXqipuVisitStore = persistedStore<State>(
  {
    name: 'xqipu-last-visit',
    partialize: () => ({}),
  },
  () => ({ _hasHydrated: false }),
);
