// Persisted store "user-books": personal books and their items.
// Registered for the start-up restore; its fields and actions are still to come.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';

type State = RestoredFlag;

export const useUserBooksStore = persistedStore<State>(
  {
    name: 'user-books',
    version: 3,
    partialize: () => ({}),
  },
  () => ({ _hasHydrated: false }),
);
