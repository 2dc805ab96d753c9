// Personal books: their records, how a stored record of any version is read
// back, where items' moves are kept, the operations of the "user-books" store
// as pure functions over its state, and the chapter tree the catalogue draws.
// No React, no storage.
import { compactGameInfo, type GameInfo } from '../xiangqi/gameInfo';
import type { MoveTreeNode } from '../xiangqi/importTree';
import { moveLineMainMoves, moveTreeFromLine, moveTreeToLine, type MoveLine } from '../xiangqi/moveLine';
import type { UserBookDraft } from './userBookImport';

/** 4: items' moves moved out of the record into parts of their own (3 kept them in each item). */
export const USER_BOOKS_VERSION = 4;

export type UserBook = { id: string; title: string; createdAt: number; updatedAt: number };

/**
 * An item holds what its draft held, in its book and at its place in the
 * import. Its moves (`uciMoves`, `moveTree`) are kept out of the store's
 * record, in its moves part (`userBookMovesKey`), and are read when the item
 * is opened; an item carries them itself only until they have been written
 * there (a book being imported, an older record being read).
 */
export type UserBookItem = UserBookDraft & {
  id: string;
  bookId: string;
  sortIndex: number;
  createdAt: number;
};

export type UserBooksData = {
  books: UserBook[];
  items: UserBookItem[];
  lastItemByBook: Record<string, string>;
};

export const EMPTY_USER_BOOKS: UserBooksData = { books: [], items: [], lastItemByBook: {} };

const randomBase36 = (n: number) =>
  Math.random()
    .toString(36)
    .slice(2, 2 + n);

export const userBookId = (now: number) => `ubook-${now.toString(36)}-${randomBase36(6)}`;
export const userBookItemId = (time: number) => `uitem-${time.toString(36)}-${randomBase36(6)}`;

/** A new book from the drafts of one import, or none when the title is blank or no draft has a title. */
export function buildUserBook(
  title: string,
  drafts: readonly UserBookDraft[],
  now: number,
): { book: UserBook; items: UserBookItem[] } | undefined {
  const bookTitle = title.trim();
  if (!bookTitle || drafts.length === 0) return undefined;
  const book: UserBook = { id: userBookId(now), title: bookTitle, createdAt: now, updatedAt: now };
  const items: UserBookItem[] = [];
  drafts.forEach((draft, index) => {
    const itemTitle = draft.title.trim();
    // A skipped draft keeps its index gap, so sortIndex still says where the game stood in the import.
    if (!itemTitle) return;
    const item: UserBookItem = {
      id: userBookItemId(now + index),
      bookId: book.id,
      title: itemTitle,
      fen: draft.fen,
      sortIndex: index,
      createdAt: now + index,
    };
    if (draft.uciMoves && draft.uciMoves.length > 0) item.uciMoves = draft.uciMoves;
    if (draft.moveTree && draft.moveTree.length > 0) item.moveTree = draft.moveTree;
    if (draft.gameInfo) item.gameInfo = draft.gameInfo;
    if (draft.chapterPath && draft.chapterPath.length > 0) item.chapterPath = draft.chapterPath;
    items.push(item);
  });
  return items.length > 0 ? { book, items } : undefined;
}

// ---- where items' moves are kept

/**
 * How many items of one book share a moves part: small enough that opening an
 * item reads a few hundred kilobytes, large enough that a 10,000-game import
 * writes a hundred records, not ten thousand.
 */
export const USER_BOOK_MOVES_PART_SIZE = 100;

/**
 * What only the reader needs of an item: its moves and the comment before its
 * first move (which can be long, and the catalogue never shows it).
 */
export type UserBookMoves = { uciMoves?: string[]; moveTree?: MoveTreeNode[]; openingComment?: string };
/** One moves part: the moves of its items by item id. */
export type UserBookMovesPart = Record<string, UserBookMoves>;

// Storage keys allow letters, digits, "-", "." and "_": anything else in a book id (ids of hand-made or very old
// records) is spelt "_<hex>_", and so is "_" itself, so that two ids never share a key.
const keySafe = (id: string) => id.replace(/[^A-Za-z0-9-]/g, (c) => `_${c.codePointAt(0)?.toString(16)}_`);

/** Every moves part's key begins so. */
export const USER_BOOK_MOVES_PREFIX = 'user-book-moves.';

/** The storage key of the moves part an item of `bookId` at `sortIndex` belongs to. */
export function userBookMovesKey(bookId: string, sortIndex: number): string {
  const n = Math.floor(sortIndex / USER_BOOK_MOVES_PART_SIZE);
  const part = Number.isSafeInteger(n) && n > 0 ? n : 0;
  return `${USER_BOOK_MOVES_PREFIX}${keySafe(bookId)}.${part}`;
}

export const userBookItemMovesKey = (item: Pick<UserBookItem, 'bookId' | 'sortIndex'>) =>
  userBookMovesKey(item.bookId, item.sortIndex);

/** The moves an item carries itself, or undefined when they are in its part. */
export function inlineMoves(item: UserBookItem): UserBookMoves | undefined {
  const comment = item.gameInfo?.openingComment;
  if (item.uciMoves === undefined && item.moveTree === undefined && comment === undefined) return undefined;
  const moves: UserBookMoves = {};
  if (item.uciMoves && item.uciMoves.length > 0) moves.uciMoves = item.uciMoves;
  if (item.moveTree && item.moveTree.length > 0) moves.moveTree = item.moveTree;
  if (comment) moves.openingComment = comment;
  return moves;
}

export function withoutMoves(item: UserBookItem): UserBookItem {
  if (!inlineMoves(item)) return item;
  const { uciMoves: _moves, moveTree: _tree, gameInfo, ...rest } = item;
  if (!gameInfo) return rest;
  const { openingComment: _comment, ...info } = gameInfo;
  return Object.keys(info).length > 0 ? { ...rest, gameInfo: info } : rest;
}

/** The item as the reader wants it: with its moves (as read by `loadMoves`) back in place. */
export function withMoves(item: UserBookItem, moves: UserBookMoves): UserBookItem {
  const out = { ...withoutMoves(item) };
  if (moves.uciMoves) out.uciMoves = moves.uciMoves;
  if (moves.moveTree) out.moveTree = moves.moveTree;
  if (moves.openingComment) out.gameInfo = { ...out.gameInfo, openingComment: moves.openingComment };
  return out;
}

/**
 * Takes the moves out of the items that carry them: the items without them,
 * and the parts (by key) holding the moves, only for items that had any.
 */
export function splitUserBookMoves(items: readonly UserBookItem[]): {
  items: UserBookItem[];
  parts: Map<string, UserBookMovesPart>;
} {
  const parts = new Map<string, UserBookMovesPart>();
  const out = items.map((item) => {
    const moves = inlineMoves(item);
    if (!moves) return item;
    if (Object.keys(moves).length > 0) {
      const key = userBookItemMovesKey(item);
      let part = parts.get(key);
      if (!part) parts.set(key, (part = {}));
      part[item.id] = moves;
    }
    return withoutMoves(item);
  });
  return { items: out, parts };
}

/**
 * How an item's moves are stored: the tree as a line (`moveTreeToLine`), and
 * the main line only when the tree does not give it (an empty list when the
 * item had none besides its tree).
 */
type StoredMoves = { line?: MoveLine; uciMoves?: string[]; openingComment?: string };

function storedMoves(moves: UserBookMoves): StoredMoves {
  const out: StoredMoves = {};
  const uci = moves.uciMoves ?? [];
  if (moves.moveTree && moves.moveTree.length > 0) {
    out.line = moveTreeToLine(moves.moveTree);
    const main = moveLineMainMoves(out.line);
    if (uci.length !== main.length || uci.some((m, i) => m !== main[i])) out.uciMoves = uci;
  } else if (uci.length > 0) out.uciMoves = uci;
  if (moves.openingComment) out.openingComment = moves.openingComment;
  return out;
}

export function movesPartText(part: UserBookMovesPart): string {
  const moves: Record<string, StoredMoves> = {};
  for (const [id, m] of Object.entries(part)) moves[id] = storedMoves(m);
  return JSON.stringify({ state: { moves }, version: 1 });
}

/** A stored moves part; anything of the wrong shape reads as no moves. */
export function readMovesPart(text: string | null): UserBookMovesPart {
  if (text === null) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  const moves = isRecord(value) && isRecord(value.state) ? value.state.moves : undefined;
  if (!isRecord(moves)) return {};
  const out: UserBookMovesPart = {};
  for (const [id, raw] of Object.entries(moves)) {
    if (!isRecord(raw)) continue;
    const m: UserBookMoves = {};
    // Parts first written as version 0 kept the tree as nested nodes.
    const tree = Array.isArray(raw.line)
      ? moveTreeFromLine(raw.line)
      : Array.isArray(raw.moveTree)
        ? (raw.moveTree as MoveTreeNode[])
        : [];
    if (tree.length > 0) m.moveTree = tree;
    // Version 0 stored every main line; version 1 leaves out one its line gives.
    const uci = Array.isArray(raw.uciMoves)
      ? raw.uciMoves.filter((x): x is string => typeof x === 'string')
      : moveLineMainMoves(raw.line);
    if (uci.length > 0) m.uciMoves = uci;
    if (typeof raw.openingComment === 'string') m.openingComment = raw.openingComment;
    out[id] = m;
  }
  return out;
}

/**
 * What removing items does to the moves parts: the keys no remaining item uses
 * any more (to remove) and, for parts some remaining item still uses, the ids
 * to take out of them.
 */
export function movesPartsAfterRemoval(
  before: readonly UserBookItem[],
  after: readonly UserBookItem[],
): { removeKeys: string[]; trim: Map<string, string[]> } {
  const kept = new Set(after.map((i) => i.id));
  const gone = new Map<string, string[]>();
  for (const item of before) {
    if (kept.has(item.id)) continue;
    const key = userBookItemMovesKey(item);
    gone.set(key, [...(gone.get(key) ?? []), item.id]);
  }
  if (gone.size === 0) return { removeKeys: [], trim: new Map() };
  const used = new Set<string>();
  for (const item of after) {
    const key = userBookItemMovesKey(item);
    if (gone.has(key)) used.add(key);
  }
  const removeKeys: string[] = [];
  const trim = new Map<string, string[]>();
  for (const [key, ids] of gone) {
    if (used.has(key)) trim.set(key, ids);
    else removeKeys.push(key);
  }
  return { removeKeys, trim };
}

// ---- reading a stored record

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const text = (v: unknown, fallback: string) => (typeof v === 'string' ? v : fallback);
const num = (v: unknown, fallback: number) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

function storedChapterPath(raw: Record<string, unknown>): string[] | undefined {
  let names: string[] = [];
  if (Array.isArray(raw.chapterPath)) {
    names = raw.chapterPath.filter((p): p is string => typeof p === 'string');
  } else if (typeof raw.chapter === 'string') {
    // Older records kept the chapter as one text with the names joined by " / ".
    names = raw.chapter.split(' / ');
  }
  const path = names.map((p) => p.trim()).filter((p) => p !== '');
  return path.length > 0 ? path : undefined;
}

function storedGameInfo(v: unknown): GameInfo | undefined {
  if (!isRecord(v)) return undefined;
  return compactGameInfo(v as Partial<Record<keyof GameInfo, string>>);
}

/**
 * Rebuilds a stored record of another version field by field: anything of the
 * wrong shape takes its default, items of missing books are dropped and the
 * last-item map is pruned.
 */
export function migrateUserBooks(persisted: unknown): UserBooksData {
  const state = isRecord(persisted) ? persisted : {};
  const books: UserBook[] = [];
  const seen = new Set<string>();
  for (const raw of Array.isArray(state.books) ? state.books : []) {
    if (!isRecord(raw) || typeof raw.id !== 'string' || raw.id === '' || seen.has(raw.id)) continue;
    seen.add(raw.id);
    books.push({
      id: raw.id,
      title: text(raw.title, '—'),
      createdAt: num(raw.createdAt, 0),
      updatedAt: num(raw.updatedAt, 0),
    });
  }
  const items: UserBookItem[] = [];
  for (const raw of Array.isArray(state.items) ? state.items : []) {
    if (!isRecord(raw) || typeof raw.id !== 'string' || typeof raw.bookId !== 'string' || !seen.has(raw.bookId))
      continue;
    const item: UserBookItem = {
      id: raw.id,
      bookId: raw.bookId,
      title: text(raw.title, '—'),
      fen: text(raw.fen, ''),
      sortIndex: num(raw.sortIndex, items.length),
      createdAt: num(raw.createdAt, 0),
    };
    if (Array.isArray(raw.uciMoves)) item.uciMoves = raw.uciMoves.filter((m): m is string => typeof m === 'string');
    if (Array.isArray(raw.moveTree)) item.moveTree = raw.moveTree as MoveTreeNode[];
    const info = storedGameInfo(raw.gameInfo);
    if (info) item.gameInfo = info;
    const path = storedChapterPath(raw);
    if (path) item.chapterPath = path;
    items.push(item);
  }
  const last: Record<string, string> = {};
  if (isRecord(state.lastItemByBook)) {
    for (const [bookId, itemId] of Object.entries(state.lastItemByBook)) {
      if (typeof itemId === 'string' && itemId !== '') last[bookId] = itemId;
    }
  }
  return { books, items, lastItemByBook: pruneLastItems(books, items, last) };
}

/** A record of the current version is trusted field by field; only its references are checked. */
export function repairUserBooks(data: Partial<UserBooksData>): UserBooksData {
  const books = Array.isArray(data.books) ? data.books : [];
  const ids = new Set(books.map((b) => b.id));
  const allItems = Array.isArray(data.items) ? data.items : [];
  const items = allItems.every((i) => ids.has(i.bookId)) ? allItems : allItems.filter((i) => ids.has(i.bookId));
  const last = isRecord(data.lastItemByBook) ? (data.lastItemByBook as Record<string, string>) : {};
  return { books, items, lastItemByBook: pruneLastItems(books, items, last) };
}

/** Keeps the entries that name an existing book and an item of that book. */
export function pruneLastItems(
  books: readonly UserBook[],
  items: readonly UserBookItem[],
  last: Readonly<Record<string, string>>,
): Record<string, string> {
  const entries = Object.entries(last);
  if (entries.length === 0) return {};
  const bookIds = new Set(books.map((b) => b.id));
  const wanted = new Set(entries.map(([, itemId]) => itemId));
  const itemBook = new Map<string, string>();
  for (const item of items) if (wanted.has(item.id)) itemBook.set(item.id, item.bookId);
  const out: Record<string, string> = {};
  for (const [bookId, itemId] of entries) {
    if (bookIds.has(bookId) && itemBook.get(itemId) === bookId) out[bookId] = itemId;
  }
  return out;
}

// ---- operations

export function addBook(data: UserBooksData, built: { book: UserBook; items: UserBookItem[] }): UserBooksData {
  return {
    books: [built.book, ...data.books],
    items: [...data.items, ...built.items],
    lastItemByBook: data.lastItemByBook,
  };
}

/** The book under a new title; an empty title changes nothing. */
export function renameBookIn(data: UserBooksData, id: string, title: string, now: number): UserBooksData {
  const name = title.trim();
  const book = data.books.find((b) => b.id === id);
  if (!book || !name || book.title === name) return data;
  return { ...data, books: data.books.map((b) => (b.id === id ? { ...b, title: name, updatedAt: now } : b)) };
}

export function removeBookFrom(data: UserBooksData, id: string): UserBooksData {
  if (!data.books.some((b) => b.id === id)) return data;
  const books = data.books.filter((b) => b.id !== id);
  const items = data.items.filter((i) => i.bookId !== id);
  return { books, items, lastItemByBook: pruneLastItems(books, items, data.lastItemByBook) };
}

/** After items of one book were removed: the book is touched, or removed when it has none left. */
function afterItemsRemoved(data: UserBooksData, bookId: string, items: UserBookItem[], now: number): UserBooksData {
  const books = items.some((i) => i.bookId === bookId)
    ? data.books.map((b) => (b.id === bookId ? { ...b, updatedAt: now } : b))
    : data.books.filter((b) => b.id !== bookId);
  return { books, items, lastItemByBook: pruneLastItems(books, items, data.lastItemByBook) };
}

export function removeItemFrom(data: UserBooksData, id: string, now: number): UserBooksData {
  const item = data.items.find((i) => i.id === id);
  if (!item) return data;
  return afterItemsRemoved(
    data,
    item.bookId,
    data.items.filter((i) => i.id !== id),
    now,
  );
}

/** Whether `path` begins with `prefix`, name by name ("Open" is not a beginning of "Openings"). */
export function chapterPathStartsWith(path: readonly string[] | undefined, prefix: readonly string[]): boolean {
  if (!path || path.length < prefix.length) return false;
  for (let i = 0; i < prefix.length; i++) if (path[i] !== prefix[i]) return false;
  return true;
}

export function removeChapterFrom(
  data: UserBooksData,
  bookId: string,
  path: readonly string[],
  now: number,
): UserBooksData {
  if (path.length === 0) return data;
  const gone = (i: UserBookItem) => i.bookId === bookId && chapterPathStartsWith(i.chapterPath, path);
  if (!data.items.some(gone)) return data;
  return afterItemsRemoved(
    data,
    bookId,
    data.items.filter((i) => !gone(i)),
    now,
  );
}

export function setLastItemIn(data: UserBooksData, bookId: string, itemId: string): UserBooksData {
  if (data.lastItemByBook[bookId] === itemId) return data;
  const item = data.items.find((i) => i.id === itemId);
  if (!item || item.bookId !== bookId) return data;
  return { ...data, lastItemByBook: { ...data.lastItemByBook, [bookId]: itemId } };
}

// ---- lookups, paths and keys

export const userBookById = (books: readonly UserBook[], id: string) => books.find((b) => b.id === id);

export const userBookItemById = (items: readonly UserBookItem[], id: string) =>
  id ? items.find((i) => i.id === id) : undefined;

export function userBookItemsOf(items: readonly UserBookItem[], bookId: string): UserBookItem[] {
  return items.filter((i) => i.bookId === bookId).sort((a, b) => a.sortIndex - b.sortIndex);
}

export const userBookHref = (id: string) => `/user-book/${id}`;
export const userBookItemHref = (bookId: string, itemId: string) => `/user-book/${bookId}/${itemId}`;
export const userBookRecordKey = (itemId: string) => `user-book:${itemId}`;
export const chapterPathLabel = (path: readonly string[]) => path.join(' / ');
export const chapterPathKey = (path: readonly string[]) => path.join('\u0001');

/** Every leading part of a path, the shortest first. */
export function chapterPathPrefixes(path: readonly string[]): string[][] {
  return path.map((_, i) => path.slice(0, i + 1));
}

export function userBookItemChapterPath(items: readonly UserBookItem[], id: string): string[] | undefined {
  return userBookItemById(items, id)?.chapterPath;
}

export type CatalogNode = {
  title: string;
  path: string[];
  itemCount: number;
  children: CatalogNode[];
  items: UserBookItem[];
};

/** The chapter tree of one book's items (given in reading order): folders in the order first met. */
export function userBookCatalogTree(items: readonly UserBookItem[]): CatalogNode {
  const root: CatalogNode = { title: '', path: [], itemCount: 0, children: [], items: [] };
  const byKey = new Map<string, CatalogNode>();
  for (const item of items) {
    let node = root;
    node.itemCount++;
    const path = item.chapterPath ?? [];
    for (let depth = 0; depth < path.length; depth++) {
      const sub = path.slice(0, depth + 1);
      const key = chapterPathKey(sub);
      let child = byKey.get(key);
      if (!child) {
        child = { title: path[depth], path: sub, itemCount: 0, children: [], items: [] };
        byKey.set(key, child);
        node.children.push(child);
      }
      child.itemCount++;
      node = child;
    }
    node.items.push(item);
  }
  return root;
}

/** The neighbours of an item among the items of its book with exactly the same chapter path. */
export function adjacentUserBookItemIds(
  items: readonly UserBookItem[],
  item: UserBookItem,
): { prevId?: string; nextId?: string } {
  const key = chapterPathKey(item.chapterPath ?? []);
  const same = userBookItemsOf(items, item.bookId).filter((i) => chapterPathKey(i.chapterPath ?? []) === key);
  const at = same.findIndex((i) => i.id === item.id);
  if (at < 0) return {};
  const out: { prevId?: string; nextId?: string } = {};
  if (at > 0) out.prevId = same[at - 1].id;
  if (at + 1 < same.length) out.nextId = same[at + 1].id;
  return out;
}

export type CatalogRow =
  | { kind: 'folder'; node: CatalogNode; depth: number; open: boolean }
  | { kind: 'item'; item: UserBookItem; depth: number; number: number };

/**
 * The rows the catalogue shows: under the root, its folders and then its
 * items; an open folder's subfolders and items follow it, one level deeper.
 * `open` holds the chapter keys of the open folders.
 */
export function userBookCatalogRows(root: CatalogNode, open: ReadonlySet<string>): CatalogRow[] {
  const rows: CatalogRow[] = [];
  const visit = (node: CatalogNode, depth: number) => {
    for (const child of node.children) {
      const isOpen = open.has(chapterPathKey(child.path));
      rows.push({ kind: 'folder', node: child, depth, open: isOpen });
      if (isOpen) visit(child, depth + 1);
    }
    node.items.forEach((item, i) => rows.push({ kind: 'item', item, depth, number: i + 1 }));
  };
  visit(root, 0);
  return rows;
}
