// Persisted store "catalog-last-visit": the last item visited per catalogue.
// Registered for the start-up restore; its fields and actions are still to come.
import { persistedStore, type RestoredFlag } from '../storage/persistedStore';

type State = RestoredFlag;

export const useCatalogVisitStore = persistedStore<State>(
  {
    name: 'catalog-last-visit',
    partialize: () => ({}),
  },
  () => ({ _hasHydrated: false }),
);
