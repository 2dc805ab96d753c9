// Persisted store "bookmarks": items pinned for quick return, by record key,
// with the time each was added.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
import { numberMap } from './storedMaps';

type State = RestoredFlag & {
  bookmarks: Record<string, number>;
  toggleBookmark: (key: string, now?: number) => void;
};

export const useBookmarkStore = persistedStore<State>(
  {
    name: 'bookmarks',
    partialize: (s) => ({ bookmarks: s.bookmarks }),
    merge: (persisted, current) => ({
      ...current,
      bookmarks: numberMap((persisted as Partial<State> | undefined)?.bookmarks),
    }),
  },
  (set) => ({
    _hasHydrated: false,
    bookmarks: {},
    toggleBookmark: (key, now = Date.now()) =>
      set((s) => {
        const bookmarks = { ...s.bookmarks };
        if (key in bookmarks) delete bookmarks[key];
        else bookmarks[key] = now;
        return { bookmarks };
      }),
  }),
);
