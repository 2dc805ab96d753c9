import test from 'node:test';
import assert from 'node:assert/strict';
import { StorageQuotaError, type StateStorage } from '../platform/storage/persistedStore';
import type { UserBookDraft } from './userBookImport';
import { USER_BOOKS_KEY, USER_BOOKS_LAST_ITEM_KEY, createUserBooksStore } from './userBooksStore';

class MemoryStorage implements StateStorage {
  files = new Map<string, string>();
  writes: { key: string; bytes: number }[] = [];
  async getItem(key: string) {
    return this.files.get(key) ?? null;
  }
  async setItem(key: string, value: string) {
    this.writes.push({ key, bytes: value.length });
    this.files.set(key, value);
  }
  async removeItem(key: string) {
    this.files.delete(key);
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

test('one import is one write; reading an item writes only the small last-item record', async () => {
  const storage = new MemoryStorage();
  const store = await restored(storage);
  const book = store.getState().createBook({ title: 'Big', drafts: drafts(500), now: 1_000 });
  assert.ok(book);
  await settle();
  assert.deepEqual(
    storage.writes.map((w) => w.key),
    [USER_BOOKS_KEY],
  );
  const recordBytes = storage.writes[0].bytes;
  assert.ok(recordBytes > 200_000);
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
  const book = store.getState().createBook({ title: 'B', drafts: drafts(2, ['Ch']), now: 5 })!;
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
  assert.equal(JSON.parse(storage.files.get(USER_BOOKS_KEY)!).version, 3);
  // An unreadable side record is ignored.
  storage.files.set(USER_BOOKS_LAST_ITEM_KEY, '{oops');
  assert.deepEqual((await restored(storage)).getState().lastItemByBook, { b: 'i' });
});

test('outside the desktop host a record past the web storage limit is refused before anything changes', async () => {
  const storage = new MemoryStorage();
  const store = await restored(storage, () => false);
  assert.throws(
    () => store.getState().createBook({ title: 'Huge', drafts: drafts(5_000), now: 1 }),
    (e: unknown) => e instanceof StorageQuotaError,
  );
  assert.deepEqual(store.getState().books, []);
  assert.ok(store.getState().createBook({ title: 'Small', drafts: drafts(10), now: 1 }));
});
