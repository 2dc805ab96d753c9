import test from 'node:test';
import assert from 'node:assert/strict';
import { StorageQuotaError, type StateStorage } from '../platform/storage/persistedStore';
import type { UserBookDraft } from './userBookImport';
import { readMovesPart, withMoves } from './userBooks';
import type { MoveTreeNode } from '../xiangqi/importTree';
import {
  PART_WRITES_IN_FLIGHT,
  USER_BOOKS_KEY,
  USER_BOOKS_LAST_ITEM_KEY,
  createUserBooksStore,
} from './userBooksStore';

class MemoryStorage implements StateStorage {
  files = new Map<string, string>();
  writes: { key: string; bytes: number }[] = [];
  reads: string[] = [];
  /** Writes of keys it accepts fail, as a full disk would. */
  failWrite: (key: string) => boolean = () => false;
  /** Reads of keys it accepts give nothing, as a host read that failed gives the empty fallback. */
  failRead: (key: string) => boolean = () => false;
  async getItem(key: string) {
    this.reads.push(key);
    if (this.failRead(key)) return null;
    return this.files.get(key) ?? null;
  }
  async setItem(key: string, value: string) {
    if (this.failWrite(key)) throw new Error('disk full');
    this.writes.push({ key, bytes: value.length });
    this.files.set(key, value);
  }
  async removeItem(key: string) {
    this.files.delete(key);
  }
  async listKeys(prefix: string) {
    return [...this.files.keys()].filter((k) => k.startsWith(prefix)).sort();
  }
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const drafts = (count: number, chapterPath?: string[]): UserBookDraft[] =>
  Array.from({ length: count }, (_, i) => ({
    title: `Game ${i + 1}`,
    fen: 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1',
    uciMoves: Array.from({ length: 80 }, () => 'h2e2'),
    ...(chapterPath ? { chapterPath } : {}),
  }));

async function restored(storage: MemoryStorage, isDesktop = () => true) {
  const store = createUserBooksStore(storage, isDesktop);
  await store.restore();
  return store;
}

test('an import writes its moves parts, then the record once; reading an item writes only the small last-item record', async () => {
  const storage = new MemoryStorage();
  const store = await restored(storage);
  const book = await store.getState().createBook({ title: 'Big', drafts: drafts(500), now: 1_000 });
  assert.ok(book);
  await settle();
  const parts = [0, 1, 2, 3, 4].map((n) => `user-book-moves.${book.id}.${n}`);
  assert.deepEqual(
    storage.writes.map((w) => w.key),
    [...parts, USER_BOOKS_KEY],
  );
  // The record holds no moves: they are in the parts.
  const record = storage.files.get(USER_BOOKS_KEY)!;
  assert.ok(!record.includes('h2e2'));
  assert.ok(storage.writes.slice(0, 5).reduce((n, w) => n + w.bytes, 0) > 200_000);
  storage.writes.length = 0;
  const items = store.getState().items;
  for (const it of items.slice(0, 20)) store.getState().setLastItem(book.id, it.id);
  await settle();
  assert.ok(storage.writes.every((w) => w.key === USER_BOOKS_LAST_ITEM_KEY));
  assert.equal(storage.writes.length, 20);
  assert.ok(Math.max(...storage.writes.map((w) => w.bytes)) < 1_000);

  // After a restart the side record's entry wins over the large record's older copy.
  const again = await restored(storage);
  assert.equal(again.getState().lastItemByBook[book.id], items[19].id);
  assert.equal(again.getState().items.length, 500);
});

test('deleting writes both records and the store stays consistent across a restart', async () => {
  const storage = new MemoryStorage();
  const store = await restored(storage);
  const book = (await store.getState().createBook({ title: 'B', drafts: drafts(2, ['Ch']), now: 5 }))!;
  const [a, b] = store.getState().items;
  store.getState().setLastItem(book.id, b.id);
  store.getState().removeItem(b.id);
  await settle();
  assert.deepEqual(store.getState().lastItemByBook, {});
  const again = await restored(storage);
  assert.deepEqual(again.getState().lastItemByBook, {});
  assert.deepEqual(
    again.getState().items.map((i) => i.id),
    [a.id],
  );
  again.getState().removeChapter(book.id, ['Ch']);
  assert.deepEqual(again.getState().books, []);
  await settle();
  assert.deepEqual((await restored(storage)).getState().books, []);
});

test('a record of an older version is rebuilt at restore and written back', async () => {
  const storage = new MemoryStorage();
  storage.files.set(
    USER_BOOKS_KEY,
    JSON.stringify({
      version: 1,
      state: {
        books: [{ id: 'b', title: 'Old' }],
        items: [{ id: 'i', bookId: 'b', title: 'x', fen: '', chapter: 'One / Two' }],
        lastItemByBook: { b: 'i' },
      },
    }),
  );
  const store = await restored(storage);
  assert.deepEqual(store.getState().items[0].chapterPath, ['One', 'Two']);
  assert.deepEqual(store.getState().lastItemByBook, { b: 'i' });
  assert.equal(JSON.parse(storage.files.get(USER_BOOKS_KEY)!).version, 4);
  // An unreadable side record is ignored.
  storage.files.set(USER_BOOKS_LAST_ITEM_KEY, '{oops');
  assert.deepEqual((await restored(storage)).getState().lastItemByBook, { b: 'i' });
});

test('outside the desktop host a record past the web storage limit is refused before anything changes', async () => {
  const storage = new MemoryStorage();
  const store = await restored(storage, () => false);
  await assert.rejects(
    store.getState().createBook({ title: 'Huge', drafts: drafts(5_000), now: 1 }),
    (e: unknown) => e instanceof StorageQuotaError,
  );
  assert.deepEqual(store.getState().books, []);
  assert.deepEqual([...storage.files.keys()], []);
  assert.ok(await store.getState().createBook({ title: 'Small', drafts: drafts(10), now: 1 }));
});

const isMovesKey = (key: string) => key.startsWith('user-book-moves.');
const movesKeys = (storage: MemoryStorage) => [...storage.files.keys()].filter(isMovesKey).sort();
const tree = (uci: string): MoveTreeNode[] => [{ uci, children: [] } as unknown as MoveTreeNode];

/** A record as the previous version wrote it: every item's moves inside, 150 items across two books. */
function oldRecord() {
  const items = Array.from({ length: 150 }, (_, i) => ({
    id: `uitem-${i}`,
    bookId: i < 120 ? 'ubook-a' : 'ubook-b',
    title: `Game ${i}`,
    fen: '',
    sortIndex: i < 120 ? i : i - 120,
    createdAt: i,
    uciMoves: ['h2e2', `m${i}`],
    ...(i % 2 ? { moveTree: tree(`t${i}`) } : {}),
    ...(i === 3 ? { chapterPath: ['Openings'], gameInfo: { red: 'A', black: 'B', openingComment: 'Long note' } } : {}),
    ...(i === 4 ? { gameInfo: { openingComment: 'Only a note' } } : {}),
  }));
  return {
    items,
    text: JSON.stringify({
      version: 3,
      state: {
        books: [
          { id: 'ubook-a', title: 'A', createdAt: 1, updatedAt: 1 },
          { id: 'ubook-b', title: 'B', createdAt: 2, updatedAt: 2 },
        ],
        items,
        lastItemByBook: { 'ubook-a': 'uitem-7' },
      },
    }),
  };
}

test("a record that kept every item's moves is split at its first restore: parts first, then the record without them", async () => {
  const storage = new MemoryStorage();
  const old = oldRecord();
  storage.files.set(USER_BOOKS_KEY, old.text);
  const store = await restored(storage);
  await settle();
  assert.deepEqual(movesKeys(storage), [
    'user-book-moves.ubook-a.0',
    'user-book-moves.ubook-a.1',
    'user-book-moves.ubook-b.0',
  ]);
  // The record was written once, after every part.
  const keys = storage.writes.map((w) => w.key);
  assert.deepEqual(keys.filter((k) => k === USER_BOOKS_KEY).length, 1);
  assert.equal(keys.at(-1), USER_BOOKS_KEY);
  const record = JSON.parse(storage.files.get(USER_BOOKS_KEY)!);
  assert.equal(record.version, 4);
  assert.ok(record.state.items.every((i: object) => !('uciMoves' in i) && !('moveTree' in i)));
  assert.deepEqual(record.state.items[3].chapterPath, ['Openings']);
  // The comment before the first move goes with the moves; the players stay for the catalogue.
  assert.deepEqual(record.state.items[3].gameInfo, { red: 'A', black: 'B' });
  assert.equal(record.state.items[4].gameInfo, undefined);
  assert.deepEqual(store.getState().lastItemByBook, { 'ubook-a': 'uitem-7' });

  // Every item's moves come back, from a fresh start that reads only the record at restore.
  storage.reads.length = 0;
  const again = await restored(storage);
  assert.deepEqual(storage.reads.filter(isMovesKey), []);
  const items = again.getState().items;
  assert.equal(items.length, 150);
  for (const [i, item] of items.entries()) {
    const moves = await again.loadMoves(item);
    assert.deepEqual(moves.uciMoves, old.items[i].uciMoves, item.id);
    assert.deepEqual(moves.moveTree, old.items[i].moveTree, item.id);
    assert.deepEqual(withMoves(item, moves), old.items[i], item.id);
  }
});

test('when the moves cannot be written the old record stays whole and the items keep their moves', async () => {
  const storage = new MemoryStorage();
  const old = oldRecord();
  storage.files.set(USER_BOOKS_KEY, old.text);
  storage.failWrite = (key) => key === 'user-book-moves.ubook-a.1';
  const store = await restored(storage);
  await settle();
  // Whatever the record holds now still carries every item's moves.
  const stored = JSON.parse(storage.files.get(USER_BOOKS_KEY)!).state.items;
  assert.deepEqual(
    stored.map((i: { uciMoves?: string[] }) => i.uciMoves),
    old.items.map((i) => i.uciMoves),
  );
  const item = store.getState().items[130];
  assert.deepEqual((await store.loadMoves(item)).uciMoves, ['h2e2', 'm130']);
  // The next start, with room on the disk, finishes the split.
  storage.failWrite = () => false;
  const again = await restored(storage);
  await settle();
  assert.equal(movesKeys(storage).length, 3);
  assert.ok(!storage.files.get(USER_BOOKS_KEY)!.includes('h2e2'));
  assert.deepEqual((await again.loadMoves(again.getState().items[130])).uciMoves, ['h2e2', 'm130']);
});

test("an item's moves are read on demand from its own part, once for the items of that part", async () => {
  const storage = new MemoryStorage();
  const store = await restored(storage);
  const book = (await store.getState().createBook({ title: 'Big', drafts: drafts(250), now: 1 }))!;
  const again = await restored(storage);
  const items = again.getState().items;
  storage.reads.length = 0;
  assert.equal((await again.loadMoves(items[210])).uciMoves?.length, 80);
  assert.equal((await again.loadMoves(items[249])).uciMoves?.length, 80);
  assert.deepEqual(storage.reads, [`user-book-moves.${book.id}.2`]);
  // Once a part is in, its other items' moves are at hand without waiting; other parts are not.
  assert.equal(again.movesAtHand(items[230])?.uciMoves?.length, 80);
  assert.equal(again.movesAtHand(items[0]), undefined);
  // A removal that changes the part leaves the other items' moves readable.
  again.getState().removeItem(items[220].id);
  await settle();
  assert.equal((await again.loadMoves(items[230])).uciMoves?.length, 80);
  assert.equal(readMovesPart(storage.files.get(`user-book-moves.${book.id}.2`) ?? null)[items[220].id], undefined);
  // An item whose part is missing opens with no moves rather than failing.
  storage.files.delete(`user-book-moves.${book.id}.0`);
  assert.deepEqual(await again.loadMoves(items[0]), {});
});

test('an import whose moves cannot be written adds nothing and leaves no part behind', async () => {
  const storage = new MemoryStorage();
  const store = await restored(storage);
  storage.failWrite = (key) => key.endsWith('.2');
  await assert.rejects(store.getState().createBook({ title: 'Big', drafts: drafts(450), now: 1 }));
  await settle();
  assert.deepEqual(store.getState().books, []);
  assert.deepEqual([...storage.files.keys()], []);
});

test('an import writes several parts at a time, and one failed write leaves no part behind, not even those still being written', async () => {
  // Writes that take a while, as the host's do: each ends a few turns of the event loop after it began.
  class SlowStorage extends MemoryStorage {
    running = 0;
    most = 0;
    async setItem(key: string, value: string) {
      this.running++;
      this.most = Math.max(this.most, this.running);
      try {
        for (let i = 0; i < 3; i++) await settle();
        await super.setItem(key, value);
      } finally {
        this.running--;
      }
    }
  }
  const storage = new SlowStorage();
  const store = await restored(storage);
  const book = await store.getState().createBook({ title: 'Big', drafts: drafts(2_000), now: 1 });
  assert.ok(book);
  assert.equal([...storage.files.keys()].filter((k) => k.startsWith('user-book-moves.')).length, 20);
  assert.ok(storage.most > 1 && storage.most <= PART_WRITES_IN_FLIGHT, `at most ${storage.most} at once`);

  const failing = new SlowStorage();
  const other = await restored(failing);
  failing.failWrite = (key) => key.endsWith('.2');
  await assert.rejects(other.getState().createBook({ title: 'Big', drafts: drafts(2_000), now: 1 }), /disk full/);
  for (let i = 0; i < 10; i++) await settle();
  assert.deepEqual(other.getState().books, []);
  assert.deepEqual([...failing.files.keys()], []);
});

test("removals take their moves with them and leave the other items' moves readable", async () => {
  const cases: {
    name: string;
    remove: (s: Awaited<ReturnType<typeof restored>>, ids: { a: string; b: string; items: string[] }) => void;
    parts: (a: string, b: string) => string[];
    gone: number[];
  }[] = [
    {
      name: 'a book',
      remove: (s, { a }) => s.getState().removeBook(a),
      parts: (_a, b) => [`user-book-moves.${b}.0`],
      gone: Array.from({ length: 150 }, (_, i) => i),
    },
    {
      name: 'one item of a part that keeps others',
      remove: (s, { items }) => s.getState().removeItem(items[5]),
      parts: (a, b) => [`user-book-moves.${a}.0`, `user-book-moves.${a}.1`, `user-book-moves.${b}.0`],
      gone: [5],
    },
    {
      name: 'a chapter that fills a part',
      remove: (s, { a }) => s.getState().removeChapter(a, ['Second']),
      parts: (a, b) => [`user-book-moves.${a}.0`, `user-book-moves.${b}.0`],
      gone: Array.from({ length: 50 }, (_, i) => 100 + i),
    },
  ];
  for (const c of cases) {
    const storage = new MemoryStorage();
    const store = await restored(storage);
    const a = (await store.getState().createBook({
      title: 'A',
      drafts: [...drafts(100, ['First']), ...drafts(50, ['Second'])],
      now: 1,
    }))!;
    const b = (await store.getState().createBook({ title: 'B', drafts: drafts(3), now: 2 }))!;
    const all = store.getState().items.filter((i) => i.bookId === a.id);
    c.remove(store, { a: a.id, b: b.id, items: all.map((i) => i.id) });
    await settle();
    await settle();
    assert.deepEqual(movesKeys(storage), c.parts(a.id, b.id).sort(), c.name);
    const again = await restored(storage);
    const left = new Set(again.getState().items.map((i) => i.id));
    for (const [index, item] of all.entries()) assert.equal(left.has(item.id), !c.gone.includes(index), c.name);
    for (const item of again.getState().items) {
      assert.equal((await again.loadMoves(item)).uciMoves?.length, 80, `${c.name}: ${item.id}`);
    }
    // What a removed item had is nowhere in the parts.
    const removed = all.filter((i) => !left.has(i.id)).map((i) => i.id);
    for (const key of movesKeys(storage)) {
      for (const id of removed) assert.ok(!storage.files.get(key)!.includes(id), `${c.name}: ${id} in ${key}`);
    }
  }
});

test('a part that cannot be read is neither trimmed to nothing nor remembered as empty', async () => {
  const storage = new MemoryStorage();
  const store = await restored(storage);
  const book = (await store.getState().createBook({ title: 'B', drafts: drafts(3), now: 1 }))!;
  const key = `user-book-moves.${book.id}.0`;
  const [a, b, c] = store.getState().items;
  storage.failRead = (k) => k === key;
  // Removing an item while its part does not answer leaves the others' moves in place.
  store.getState().removeItem(a.id);
  await settle();
  assert.deepEqual(Object.keys(readMovesPart(storage.files.get(key)!)).sort(), [a.id, b.id, c.id].sort());
  // Opening an item meanwhile gives no moves, and once the part answers again they are there.
  assert.deepEqual(await store.loadMoves(b), {});
  storage.failRead = () => false;
  assert.equal((await store.loadMoves(b)).uciMoves?.length, 80);
});

test('moves parts that no record names are swept at start; the named ones and those of a running import stay', async () => {
  const storage = new MemoryStorage();
  const first = await restored(storage);
  const book = await first.getState().createBook({ title: 'Kept', drafts: drafts(150), now: 1000 });
  assert.ok(book);
  const named = [...storage.files.keys()].filter((k) => k.startsWith('user-book-moves.')).sort();
  assert.equal(named.length, 2);
  // What kills left: the parts of an import that never reached the record, and one of a removed book.
  const orphans = ['user-book-moves.ubook-gone-1.0', 'user-book-moves.ubook-gone-1.1', `${named[0].slice(0, -1)}7`];
  for (const key of orphans) storage.files.set(key, '{}');
  storage.files.set('user-book-movesX', 'not a part');
  // A damaged part set aside under a copy's key is the person's, not an orphan.
  const copies = ['user-book-moves.ubook-gone-1.0.unreadable', 'user-book-moves.ubook-gone-1.0.unreadable-2'];
  for (const key of copies) storage.files.set(key, 'damaged');

  const again = await restored(storage);
  await settle();
  assert.deepEqual(
    [...storage.files.keys()].filter((k) => k.startsWith('user-book-moves')).sort(),
    [...named, ...copies, 'user-book-movesX'].sort(),
  );
  // The book reads whole afterwards.
  const items = again.getState().items;
  assert.deepEqual((await again.loadMoves(items[149])).uciMoves?.length, 80);
});

test('without a stored record nothing is swept: the parts cannot be told from orphans', async () => {
  const storage = new MemoryStorage();
  storage.files.set('user-book-moves.ubook-x.0', '{}');
  await restored(storage);
  await settle();
  assert.ok(storage.files.has('user-book-moves.ubook-x.0'));
});

test('an import started before the restore waits for it and is not overwritten by it', async () => {
  const storage = new MemoryStorage();
  const before = await restored(storage);
  await before.getState().createBook({ title: 'Stored', drafts: drafts(2), now: 1000 });

  const store = createUserBooksStore(storage, () => true);
  const importing = store.getState().createBook({ title: 'New', drafts: drafts(3), now: 2000 });
  await settle();
  await store.restore();
  const book = await importing;
  assert.equal(book?.title, 'New');
  assert.deepEqual(
    store.getState().books.map((b) => b.title),
    ['New', 'Stored'],
  );
  await settle();
  const again = await restored(storage);
  assert.deepEqual(
    again.getState().books.map((b) => b.title),
    ['New', 'Stored'],
  );
  assert.equal(again.getState().items.length, 5);
});
