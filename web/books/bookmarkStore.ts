// Persisted store "bookmarks": bookmarked items with their time.
// Registered for the start-up restore; its fields and actions are still to come.
import { persistedStore, type RestoredFlag } from '../storage/persistedStore';

type State = RestoredFlag;

export const useBookmarkStore = persistedStore<State>(
  {
    name: 'bookmarks',
    partialize: () => ({}),
  },
  () => ({ _hasHydrated: false }),
);
