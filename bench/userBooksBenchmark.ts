// Personal books: importing a folder of 1,000 game files and a 10,000-game PGN
// as books (reading, drafting and storing, with the size of the stored
// records), restoring the store, opening the catalogue of the large book,
// reading an item's moves and converting it for the reader, the bytes one item
// view writes, and reading the same book from one old-form record (moves
// inside it) with its split into the current form.
//   node --import tsx bench/userBooksBenchmark.ts
// Like the reader benchmark it runs the page's own code, bundled with esbuild,
// in a process of its own; the store writes into memory, so the figures are
// the page's work without the host's disk.
import { spawnSync } from 'node:child_process';
import { rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { StateStorage } from '../web/platform/storage/persistedStore';
import {
  draftItemsFromImportRows,
  groupPathFromWebRelativePath,
  rowsFromImportFiles,
  sortFolderFiles,
  type ImportFile,
} from '../web/workbench/userBookImport';
import { cucFromUserBookItem } from '../web/workbench/userBookCuc';
import {
  type UserBookItem,
  type UserBookMoves,
  userBookCatalogRows,
  userBookCatalogTree,
  readMovesPart,
  userBookItemsOf,
  withMoves,
} from '../web/workbench/userBooks';
import { USER_BOOKS_KEY, USER_BOOKS_LAST_ITEM_KEY, createUserBooksStore } from '../web/workbench/userBooksStore';
import { buildPgn, readSample } from './importInputs';

class MemoryStorage implements StateStorage {
  files = new Map<string, string>();
  written = new Map<string, number>();
  async getItem(key: string) {
    return this.files.get(key) ?? null;
  }
  async setItem(key: string, value: string) {
    this.written.set(key, (this.written.get(key) ?? 0) + Buffer.byteLength(value));
    this.files.set(key, value);
  }
  async removeItem(key: string) {
    this.files.delete(key);
  }
}

const ms = (t0: number) => `${(performance.now() - t0).toFixed(0)} ms`;
/** CPU seconds since c0: on a busy machine wall time overstates the work. */
const cpu = (c0: NodeJS.CpuUsage) => {
  const d = process.cpuUsage(c0);
  return `CPU ${((d.user + d.system) / 1e6).toFixed(2)} s`;
};
const mb = (bytes: number) => `${(bytes / 1e6).toFixed(1)} MB`;
const settle = () => new Promise((r) => setTimeout(r, 0));

/** A folder of `count` real game files (XQF, CBR and PGN samples in turn), ten to a subfolder. */
function folderOf(count: number) {
  const samples: [string, Uint8Array][] = [
    ['xqf', readSample('xqf', 'walker-test1.v10.xqf')],
    ['xqf', readSample('xqf', 'eleeye-XQFEXAMB.v18.xqf')],
    ['cbr', readSample('cbr', 'walker-test.cbr')],
    ['pgn', readSample('pgn', 'wukong-game_uci.iccs.pgn')],
    ['xqf', readSample('xqf', 'walker-test_5_variations.v18.xqf')],
  ];
  return Array.from({ length: count }, (_, i) => {
    const [ext, bytes] = samples[i % samples.length];
    const relativePath = `Collection/Part ${Math.floor(i / 100) + 1}/Set ${Math.floor(i / 10) + 1}/game ${i + 1}.${ext}`;
    return { name: `game ${i + 1}.${ext}`, relativePath, size: bytes.length, readBytes: async () => bytes };
  });
}

async function importAsBook(label: string, files: ImportFile[], storage: MemoryStorage) {
  const store = createUserBooksStore(storage, () => true);
  await store.restore();
  const t0 = performance.now();
  const c0 = process.cpuUsage();
  const outcome = await rowsFromImportFiles(files, 'read');
  if (!outcome.ok) throw new Error(`${label}: ${outcome.reason}`);
  const tRead = performance.now();
  const drafts = draftItemsFromImportRows(outcome.rows);
  const book = await store
    .getState()
    .createBook({ title: drafts.defaultTitle ?? 'Book', drafts: drafts.items, now: Date.now() });
  await settle();
  const total = performance.now() - t0;
  const record = storage.files.get(USER_BOOKS_KEY) ?? '';
  const parts = [...storage.files].filter(([key]) => key.startsWith('user-book-moves.'));
  const partBytes = parts.reduce((n, [, text]) => n + Buffer.byteLength(text), 0);
  console.log(
    `${label}: ${outcome.rows.length} items (${outcome.invalidCount} invalid) in ${(total / 1000).toFixed(2)} s, ${cpu(c0)} ` +
      `(reading ${((tRead - t0) / 1000).toFixed(2)} s, drafting and storing ${((total - (tRead - t0)) / 1000).toFixed(2)} s); ` +
      `stored: record ${mb(Buffer.byteLength(record))}, moves ${mb(partBytes)} in ${parts.length} parts; ` +
      `peak RSS ${(process.resourceUsage().maxRSS / 1024).toFixed(0)} MiB`,
  );
  return { store, book: book! };
}

async function main() {
  const folder = folderOf(1000);
  const sorted = sortFolderFiles(folder).map((f) => ({
    ...f,
    groupPath: groupPathFromWebRelativePath(f.relativePath),
  }));
  await importAsBook('Folder of 1,000 files', sorted, new MemoryStorage());

  const pgn = buildPgn(10_000).text;
  const pgnBytes = new TextEncoder().encode(pgn);
  const storage = new MemoryStorage();
  const { store, book } = await importAsBook(
    `PGN of 10,000 games (${mb(pgnBytes.length)})`,
    [{ name: 'big.pgn', size: pgnBytes.length, readBytes: async () => pgnBytes }],
    storage,
  );

  // The application benchmark opens this book's catalogue in the real program: every stored record, as the host's files.
  const kvDir = process.env.USER_BOOKS_KV_DIR;
  if (kvDir) for (const [key, text] of storage.files) writeFileSync(join(kvDir, `${key}.json`), text);

  // Restoring the record at start-up (the parse the page does before the store is ready).
  let t0 = performance.now();
  let c0 = process.cpuUsage();
  const reopened = createUserBooksStore(storage, () => true);
  await reopened.restore();
  console.log(`Restore of that record: ${ms(t0)}, ${cpu(c0)} (${reopened.getState().items.length} items)`);

  // The same book as older builds stored it: one record with every item's moves, split at its first restore.
  const moves = new Map<string, UserBookMoves>();
  for (const [key, text] of storage.files) {
    if (!key.startsWith('user-book-moves.')) continue;
    for (const [id, m] of Object.entries(readMovesPart(text))) moves.set(id, m);
  }
  const index = JSON.parse(storage.files.get(USER_BOOKS_KEY) ?? '{}').state;
  const oldForm = new MemoryStorage();
  const oldText = JSON.stringify({
    state: { ...index, items: index.items.map((i: UserBookItem) => withMoves(i, moves.get(i.id) ?? {})) },
    version: 3,
  });
  oldForm.files.set(USER_BOOKS_KEY, oldText);
  if (process.env.USER_BOOKS_OLD_RECORD) writeFileSync(process.env.USER_BOOKS_OLD_RECORD, oldText);
  t0 = performance.now();
  c0 = process.cpuUsage();
  const migrated = createUserBooksStore(oldForm, () => true);
  await migrated.restore();
  const written = [...oldForm.written.values()].reduce((a, b) => a + b, 0);
  console.log(
    `Restore of the old-form record (${mb(oldText.length)}) with its split: ${ms(t0)}, ${cpu(c0)}; ` +
      `${mb(written)} written in ${oldForm.written.size} records`,
  );

  // The catalogue: the book's items in order, the chapter tree and the rows shown at first.
  t0 = performance.now();
  c0 = process.cpuUsage();
  const items = userBookItemsOf(store.getState().items, book.id);
  const rows = userBookCatalogRows(userBookCatalogTree(items), new Set());
  console.log(`Catalogue of that book: ${rows.length} rows in ${ms(t0)}, ${cpu(c0)}`);

  // Opening an item: its moves from its part (the first of a part reads the part), then the reader's record.
  t0 = performance.now();
  const first = await reopened.loadMoves(items[0]);
  const firstLoad = performance.now() - t0;
  t0 = performance.now();
  for (const item of items.slice(1, 100)) await reopened.loadMoves(item);
  console.log(
    `Item moves: ${firstLoad.toFixed(1)} ms for the first item of a part (${first.moveTree ? 'with' : 'without'} a tree), ` +
      `${((performance.now() - t0) / 99).toFixed(2)} ms for the others of that part`,
  );
  t0 = performance.now();
  let rowsConverted = 0;
  for (const item of items.slice(0, 100))
    rowsConverted += cucFromUserBookItem(withMoves(item, await reopened.loadMoves(item))).mainline.moves.length;
  console.log(
    `Item conversion for the reader: ${((performance.now() - t0) / 100).toFixed(2)} ms an item (${rowsConverted} rows in 100)`,
  );

  // Reading items: what each view writes.
  const before = new Map(storage.written);
  const views = 50;
  for (const item of items.slice(0, views)) store.getState().setLastItem(book.id, item.id);
  await settle();
  const large = (storage.written.get(USER_BOOKS_KEY) ?? 0) - (before.get(USER_BOOKS_KEY) ?? 0);
  const small = (storage.written.get(USER_BOOKS_LAST_ITEM_KEY) ?? 0) - (before.get(USER_BOOKS_LAST_ITEM_KEY) ?? 0);
  console.log(
    `Item view: ${(small / views).toFixed(0)} bytes written a view (large record: ${large} bytes over ${views} views)`,
  );
}

if (process.argv[2] === 'run') {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
} else {
  const bundle = join(tmpdir(), `corvessa-userbooks-bench-${process.pid}.cjs`);
  const esbuild = join(__dirname, '..', 'node_modules', '.bin', 'esbuild');
  const built = spawnSync(
    esbuild,
    [
      __filename,
      '--bundle',
      '--platform=node',
      `--outfile=${bundle}`,
      '--log-level=warning',
      '--external:react-native-mmkv',
    ],
    { stdio: 'inherit' },
  );
  if (built.status !== 0) process.exit(1);
  try {
    spawnSync(process.execPath, [bundle, 'run'], { stdio: 'inherit' });
  } finally {
    rmSync(bundle, { force: true });
  }
}
