// Persisted store "user-books": personal books and their items.
//
// The record can run to megabytes (every game's move tree), while the item
// last opened in each book changes at every item view. So that reading an
// item does not rewrite the whole record, that map is also kept in a small
// record of its own ("user-books-last-item"), which is written on every
// change of the map and wins at restore; the large record is written only
// when books or items change (and then carries the map too).
import {
  StorageQuotaError,
  isDesktopRuntime,
  mmkvStateStorage,
  persistedStore,
  type RestoredFlag,
  type StateStorage,
} from '../platform/storage/persistedStore';
import type { UserBookDraft } from './userBookImport';
import {
  EMPTY_USER_BOOKS,
  USER_BOOKS_VERSION,
  addBook,
  buildUserBook,
  migrateUserBooks,
  removeBookFrom,
  removeChapterFrom,
  removeItemFrom,
  repairUserBooks,
  setLastItemIn,
  type UserBook,
  type UserBooksData,
} from './userBooks';

export const USER_BOOKS_KEY = 'user-books';
export const USER_BOOKS_LAST_ITEM_KEY = 'user-books-last-item';

/** Largest record that may go to the web view's own storage (a plain browser, or no host). */
export const WEB_STORAGE_RECORD_LIMIT = 1_500_000;

export type UserBooksState = RestoredFlag &
  UserBooksData & {
    createBook: (input: { title: string; drafts: readonly UserBookDraft[]; now: number }) => UserBook | undefined;
    removeBook: (id: string) => void;
    removeItem: (id: string) => void;
    removeChapter: (bookId: string, path: readonly string[]) => void;
    setLastItem: (bookId: string, itemId: string) => void;
  };

const data = (s: UserBooksData): UserBooksData => ({
  books: s.books,
  items: s.items,
  lastItemByBook: s.lastItemByBook,
});

function readLastItems(text: string | null): Record<string, string> | undefined {
  if (text === null) return undefined;
  try {
    const value = JSON.parse(text) as { state?: { lastItemByBook?: unknown } };
    const map = value?.state?.lastItemByBook;
    if (!map || typeof map !== 'object' || Array.isArray(map)) return undefined;
    const out: Record<string, string> = {};
    for (const [k, v] of Object.entries(map)) if (typeof v === 'string' && v !== '') out[k] = v;
    return out;
  } catch {
    return undefined;
  }
}

export function createUserBooksStore(
  storage: StateStorage = mmkvStateStorage,
  isDesktop: () => boolean = isDesktopRuntime,
) {
  // The side record as read at the start of the restore; the merge below takes it over the large record's copy.
  let restoredLastItems: Record<string, string> | undefined;

  const store = persistedStore<UserBooksState>(
    {
      name: USER_BOOKS_KEY,
      version: USER_BOOKS_VERSION,
      storage,
      partialize: (s) => data(s),
      sameRecord: (a, b) => a.books === b.books && a.items === b.items,
      migrate: (persisted) => migrateUserBooks(persisted) as Partial<UserBooksState>,
      merge: (persisted, current) => {
        const stored = (persisted ?? {}) as Partial<UserBooksData>;
        const lastItemByBook = restoredLastItems ?? stored.lastItemByBook;
        return { ...current, ...repairUserBooks({ ...stored, lastItemByBook }) };
      },
    },
    (set, get) => ({
      ...EMPTY_USER_BOOKS,
      _hasHydrated: false,
      createBook: ({ title, drafts, now }) => {
        const built = buildUserBook(title, drafts, now);
        if (!built) return undefined;
        const next = addBook(data(get()), built);
        // The web view's storage holds a few megabytes in all; a larger record would fail there later, half-written.
        if (!isDesktop()) {
          const size = JSON.stringify({ state: next, version: USER_BOOKS_VERSION }).length;
          if (size > WEB_STORAGE_RECORD_LIMIT) throw new StorageQuotaError();
        }
        set(next);
        return built.book;
      },
      removeBook: (id) => set(removeBookFrom(data(get()), id)),
      removeItem: (id) => set(removeItemFrom(data(get()), id, Date.now())),
      removeChapter: (bookId, path) => set(removeChapterFrom(data(get()), bookId, path, Date.now())),
      setLastItem: (bookId, itemId) => {
        const current = data(get());
        const next = setLastItemIn(current, bookId, itemId);
        if (next !== current) set({ lastItemByBook: next.lastItemByBook });
      },
    }),
  );

  store.subscribe((state, previous) => {
    if (!state._hasHydrated || state.lastItemByBook === previous.lastItemByBook) return;
    const text = JSON.stringify({ state: { lastItemByBook: state.lastItemByBook }, version: 0 });
    storage.setItem(USER_BOOKS_LAST_ITEM_KEY, text).catch(() => {
      // the large record's copy is the fallback; it is at most one import or deletion old
    });
  });

  const restoreRecord = store.restore;
  store.restore = async () => {
    try {
      restoredLastItems = readLastItems(await storage.getItem(USER_BOOKS_LAST_ITEM_KEY));
    } catch {
      restoredLastItems = undefined;
    }
    await restoreRecord();
  };
  return store;
}

export const useUserBooksStore = createUserBooksStore();
