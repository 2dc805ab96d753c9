// Persisted store "user-books": personal books and their items.
//
// Items' moves would make the record tens of megabytes for a large book (every
// game's move tree), and every start and every catalogue would wait for it. So
// the record holds what the catalogue and the home screen show, and the moves
// live in parts of their own, "user-book-moves.<book>.<n>", a hundred items to
// a part (`userBookMovesKey`), read when an item is opened (`loadMoves`). An
// import writes its parts before the record names the book; a removal takes
// its parts away after the record no longer names the items. A record of an
// older version, moves and all, is split this way when it is first read.
//
// The item last opened in each book changes at every item view. So that
// reading an item does not rewrite the record, that map is also kept in a
// small record of its own ("user-books-last-item"), which is written on every
// change of the map and wins at restore; the record is written only when
// books or items change (and then carries the map too).
import {
  StorageQuotaError,
  mmkvStateStorage,
  persistedStore,
  type RestoredFlag,
  type StateStorage,
} from '../platform/storage/persistedStore';
import { isDesktopShell } from '../platform/host/hostBridge';
import { isUnreadableCopyKey } from '../platform/storage/unreadableRecords';
import type { UserBookDraft } from './userBookImport';
import {
  EMPTY_USER_BOOKS,
  USER_BOOKS_VERSION,
  addBook,
  buildUserBook,
  inlineMoves,
  migrateUserBooks,
  movesPartText,
  movesPartsAfterRemoval,
  readMovesPart,
  removeBookFrom,
  removeChapterFrom,
  renameBookIn,
  removeItemFrom,
  repairUserBooks,
  setLastItemIn,
  splitUserBookMoves,
  USER_BOOK_MOVES_PREFIX,
  userBookItemMovesKey,
  type UserBook,
  type UserBookItem,
  type UserBookMoves,
  type UserBookMovesPart,
  type UserBooksData,
} from './userBooks';

export const USER_BOOKS_KEY = 'user-books';
export const USER_BOOKS_LAST_ITEM_KEY = 'user-books-last-item';

/** Largest book (its record and moves) that may go to the web view's own storage (a plain browser, or no host). */
export const WEB_STORAGE_RECORD_LIMIT = 1_500_000;

const PART_CACHE_SIZE = 4;

/**
 * Moves parts an import writes at once. Each write waits on the disk twice
 * (the file and its folder are synced); one after another, a 10,000-game
 * book spent most of its import waiting so, while the host can write many
 * keys side by side.
 */
export const PART_WRITES_IN_FLIGHT = 8;

/**
 * Runs the tasks with at most `limit` of them running, in the order given.
 * After a failure no further task starts; it rejects with the first error
 * once the running ones have ended, so that nothing is still being written
 * when the caller cleans up.
 */
export async function inFlight(tasks: readonly (() => Promise<unknown>)[], limit: number): Promise<void> {
  let next = 0;
  let failure: { error: unknown } | undefined;
  const lane = async () => {
    while (next < tasks.length && !failure) {
      const task = tasks[next++];
      try {
        await task();
      } catch (error) {
        failure ??= { error };
      }
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, Math.min(limit, tasks.length)) }, lane));
  if (failure) throw failure.error;
}

export type UserBooksState = RestoredFlag &
  UserBooksData & {
    /** Resolves once the book's moves are stored and the book is in the store; nothing is added when it rejects. */
    createBook: (input: {
      title: string;
      drafts: readonly UserBookDraft[];
      now: number;
    }) => Promise<UserBook | undefined>;
    removeBook: (id: string) => void;
    renameBook: (id: string, title: string) => void;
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
  isDesktop: () => boolean = isDesktopShell,
) {
  // The side record as read at the start of the restore; the merge below takes it over the large record's copy.
  let restoredLastItems: Record<string, string> | undefined;

  // The moves parts read last, by key, with the part once it is in (paging through a chapter stays in one
  // part, and the next item's moves are there at once); edits drop theirs.
  const partCache = new Map<string, { read: Promise<UserBookMovesPart>; part?: UserBookMovesPart }>();
  // Edits of parts (read, change, write back) run one after another, and reads wait for them.
  let partEdits: Promise<void> = Promise.resolve();
  const queuePartEdit = (edit: () => Promise<void>) => {
    const next = partEdits.then(edit);
    partEdits = next.catch(() => {
      // a part left behind holds moves nobody reads; removing the book takes it
    });
    return partEdits;
  };

  // Parts an import is writing before the record names its book: a sweep running meanwhile leaves them.
  const partsBeingWritten = new Set<string>();
  // Whether the restore found a record. Without one (never written, or a read that failed and fell back to
  // nothing) the parts cannot be told from orphans, so none is swept.
  let restoredFromRecord = false;

  const removeKeys = async (keys: readonly string[]) => {
    for (const key of keys) {
      partCache.delete(key);
      await storage.removeItem(key);
    }
  };

  /**
   * Writes the moves that items still carry into their parts and gives the
   * items without them; when a write fails, the items as they were (they work
   * as they are, and the next start tries again).
   */
  const moveOut = async (state: UserBooksData): Promise<UserBooksData> => {
    if (!state.items.some((i) => inlineMoves(i))) return state;
    const { items, parts } = splitUserBookMoves(state.items);
    try {
      await inFlight(
        [...parts].map(([key, part]) => () => {
          partCache.delete(key);
          return storage.setItem(key, movesPartText(part));
        }),
        PART_WRITES_IN_FLIGHT,
      );
    } catch {
      return state;
    }
    return { ...state, items };
  };

  /** After items were removed from the record: their moves go too. */
  const dropMovesOf = (before: readonly UserBookItem[], after: readonly UserBookItem[]) => {
    const { removeKeys: gone, trim } = movesPartsAfterRemoval(before, after);
    if (gone.length === 0 && trim.size === 0) return;
    void queuePartEdit(async () => {
      await removeKeys(gone);
      for (const [key, ids] of trim) {
        partCache.delete(key);
        // A part that reads as nothing (missing, a host read that failed and fell back, unreadable text) is left
        // as it is: writing back what was read would drop the other items' moves.
        const part = readMovesPart(await storage.getItem(key));
        const count = Object.keys(part).length;
        for (const id of ids) delete part[id];
        const left = Object.keys(part).length;
        if (left === count) continue;
        if (left === 0) await storage.removeItem(key);
        else await storage.setItem(key, movesPartText(part));
      }
    });
  };

  const readPart = (key: string): Promise<UserBookMovesPart> => {
    let entry = partCache.get(key);
    if (entry) partCache.delete(key);
    else {
      const read = partEdits.then(() => storage.getItem(key)).then(readMovesPart);
      const made: { read: Promise<UserBookMovesPart>; part?: UserBookMovesPart } = { read };
      // A part that read as nothing is not kept: the host may answer next time.
      const forget = () => {
        if (partCache.get(key) === made) partCache.delete(key);
      };
      read.then((part) => {
        if (Object.keys(part).length > 0) made.part = part;
        else forget();
      }, forget);
      entry = made;
    }
    partCache.set(key, entry);
    while (partCache.size > PART_CACHE_SIZE) partCache.delete(partCache.keys().next().value as string);
    return entry.read;
  };

  const store = persistedStore<UserBooksState>(
    {
      name: USER_BOOKS_KEY,
      version: USER_BOOKS_VERSION,
      storage,
      partialize: (s) => data(s),
      sameRecord: (a, b) => a.books === b.books && a.items === b.items,
      // Older records carry every item's moves: they go to their parts before the record is written back without them.
      migrate: (persisted) => moveOut(migrateUserBooks(persisted)) as Promise<Partial<UserBooksState>>,
      merge: (persisted, current) => {
        restoredFromRecord = persisted !== undefined && persisted !== null;
        const stored = (persisted ?? {}) as Partial<UserBooksData>;
        const lastItemByBook = restoredLastItems ?? stored.lastItemByBook;
        return { ...current, ...repairUserBooks({ ...stored, lastItemByBook }) };
      },
    },
    (set, get) => {
      const remove = (change: (current: UserBooksData) => UserBooksData) => {
        const current = data(get());
        const next = change(current);
        if (next === current) return;
        set(next);
        dropMovesOf(current.items, next.items);
      };
      return {
        ...EMPTY_USER_BOOKS,
        _hasHydrated: false,
        createBook: async ({ title, drafts, now }) => {
          // The restore replaces books and items with the stored ones: a book added
          // before it has read the record would be dropped by it.
          await store.whenRestored();
          const built = buildUserBook(title, drafts, now);
          if (!built) return undefined;
          const { items, parts } = splitUserBookMoves(built.items);
          const keys = [...parts.keys()];
          // Each part's text is made as its write starts, so that making the next ones goes on while the host
          // writes, and the import never holds every part's text at once.
          let texts: Map<string, string> | undefined;
          // The web view's storage holds a few megabytes in all; a larger book would fail there later, half-written.
          if (!isDesktop()) {
            texts = new Map([...parts].map(([key, part]) => [key, movesPartText(part)]));
            const record = JSON.stringify({
              state: addBook(data(get()), { ...built, items }),
              version: USER_BOOKS_VERSION,
            });
            let size = record.length;
            for (const text of texts.values()) size += text.length;
            if (size > WEB_STORAGE_RECORD_LIMIT) throw new StorageQuotaError();
          }
          const write = (key: string, part: UserBookMovesPart) => () =>
            storage.setItem(key, texts?.get(key) ?? movesPartText(part));
          for (const key of keys) partsBeingWritten.add(key);
          try {
            try {
              await inFlight(
                [...parts].map(([key, part]) => write(key, part)),
                PART_WRITES_IN_FLIGHT,
              );
            } catch (error) {
              await removeKeys(keys).catch(() => {});
              throw error;
            }
            set(addBook(data(get()), { ...built, items }));
          } finally {
            for (const key of keys) partsBeingWritten.delete(key);
          }
          return built.book;
        },
        removeBook: (id) => remove((current) => removeBookFrom(current, id)),
        renameBook: (id, title) => {
          const current = data(get());
          const next = renameBookIn(current, id, title, Date.now());
          if (next !== current) set({ books: next.books });
        },
        removeItem: (id) => remove((current) => removeItemFrom(current, id, Date.now())),
        removeChapter: (bookId, path) => remove((current) => removeChapterFrom(current, bookId, path, Date.now())),
        setLastItem: (bookId, itemId) => {
          const current = data(get());
          const next = setLastItemIn(current, bookId, itemId);
          if (next !== current) set({ lastItemByBook: next.lastItemByBook });
        },
      };
    },
  );

  store.subscribe((state, previous) => {
    if (!state._hasHydrated || state.lastItemByBook === previous.lastItemByBook) return;
    const text = JSON.stringify({ state: { lastItemByBook: state.lastItemByBook }, version: 0 });
    storage.setItem(USER_BOOKS_LAST_ITEM_KEY, text).catch(() => {
      // the large record's copy is the fallback; it is at most one import or deletion old
    });
  });

  /**
   * Removes the moves parts no item of the record names: those of imports
   * and removals cut short by a kill (an import writes its parts before the
   * record names them; a removal takes them after). Runs with the part edits.
   */
  const sweepOrphanParts = () =>
    queuePartEdit(async () => {
      if (!store.getState()._hasHydrated || !restoredFromRecord) return;
      const listed = await storage.listKeys?.(USER_BOOK_MOVES_PREFIX);
      if (!listed) return;
      const namedNow = () => new Set(store.getState().items.map(userBookItemMovesKey));
      let named = namedNow();
      for (const key of listed) {
        // A part that could not be read was set aside under a copy's key: it is kept for the person, not swept.
        if (isUnreadableCopyKey(key)) continue;
        if (partsBeingWritten.has(key) || named.has(key)) continue;
        // An import may have finished since the names were taken.
        named = namedNow();
        if (named.has(key) || partsBeingWritten.has(key)) continue;
        partCache.delete(key);
        await storage.removeItem(key);
      }
    });

  const restoreRecord = store.restore;
  store.restore = async () => {
    try {
      restoredLastItems = readLastItems(await storage.getItem(USER_BOOKS_LAST_ITEM_KEY));
    } catch {
      restoredLastItems = undefined;
    }
    await restoreRecord();
    // A record written while its moves could not be moved out still carries them: try again.
    const restored = data(store.getState());
    const next = await moveOut(restored);
    if (next !== restored && store.getState().items === restored.items) store.setState({ items: next.items });
    await sweepOrphanParts();
  };

  /**
   * An item's moves: its own while it carries them, else those of its part
   * (none when the part is missing; rejects when it cannot be read).
   */
  const loadMoves = async (item: UserBookItem): Promise<UserBookMoves> => {
    const own = inlineMoves(item);
    if (own) return own;
    return (await readPart(userBookItemMovesKey(item)))[item.id] ?? {};
  };

  /** The item's moves when they are at hand without reading (its own, or its part was read lately). */
  const movesAtHand = (item: UserBookItem): UserBookMoves | undefined => {
    const own = inlineMoves(item);
    if (own) return own;
    const part = partCache.get(userBookItemMovesKey(item))?.part;
    return part ? (part[item.id] ?? {}) : undefined;
  };

  return Object.assign(store, { loadMoves, movesAtHand });
}

export const useUserBooksStore = createUserBooksStore();
