// Persisted store "study-progress": studied branches with their time.
// Registered for the start-up restore; its fields and actions are still to come.
import { persistedStore, type RestoredFlag } from '../storage/persistedStore';

type State = RestoredFlag;

export const useStudyProgressStore = persistedStore<State>(
  {
    name: 'study-progress',
    partialize: () => ({}),
  },
  () => ({ _hasHydrated: false }),
);
