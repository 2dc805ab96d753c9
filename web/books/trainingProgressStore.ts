// Persisted store "training-progress": solve records per book item.
// Registered for the start-up restore; its fields and actions are still to come.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';

type State = RestoredFlag;

export const useTrainingProgressStore = persistedStore<State>(
  {
    name: 'training-progress',
    partialize: () => ({}),
  },
  () => ({ _hasHydrated: false }),
);
