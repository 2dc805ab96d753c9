// Personal books in the real application. First a profile without books: the
// launch to the home screen, and one value as large as an old-form record
// read through the page bridge and parsed. Then a book of 10,000 games (made
// by bench/userBooksBenchmark.ts from the real sample files) in a fresh
// profile, stored as this build stores it: the home screen and the book's row
// on it are timed, the book's catalogue opens on a cold page and one item is
// read. Then the same book as one old-form record (every move tree inside
// "user-books") in another fresh profile, to time the first start that reads
// and splits it. Prints times and what reading the item wrote to the
// key-value folder.
// Last, [launches] alternating launches without and with the book (default 5
// of each), for the medians: one launch is too noisy on a shared machine.
//   bash scripts/build.sh && node bench/user-books-app-bench.mjs [launches]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';
import { byId } from '../tests/e2e/page.mjs';

const made = mkdtempSync(join(tmpdir(), 'corvessa-user-books-kv-'));
const run = spawnSync(process.execPath, ['--import', 'tsx', 'bench/userBooksBenchmark.ts'], {
  stdio: 'inherit',
  env: { ...process.env, USER_BOOKS_KV_DIR: made, USER_BOOKS_OLD_RECORD: join(made, 'old-form') },
});
if (run.status !== 0) process.exit(1);
// The same book as the single record older builds wrote: every item's moves inside it.
const large = readFileSync(join(made, 'old-form'), 'utf8');
rmSync(join(made, 'old-form'));
const files = Object.fromEntries(readdirSync(made).map((f) => [f, readFileSync(join(made, f), 'utf8')]));
rmSync(made, { recursive: true, force: true });
const index = JSON.parse(files['user-books.json']);
const book = index.state.books[0];
const item = index.state.items.find((i) => i.bookId === book.id);
const mb = (texts) => `${(texts.reduce((n, t) => n + Buffer.byteLength(t), 0) / 1e6).toFixed(1)} MB`;

const ms = (t) => `${t.toFixed(0)} ms`;

const launches = Number(process.argv.find((a) => /^\d+$/.test(a)) ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

/** Starts the program on a profile; the time to the home screen and to the book's row on it (when it has one). */
async function launchTimes(app, withBook = true) {
  const { page, startedAt } = app;
  await byId(page, 'aso.screen.home').waitFor({ timeout: 120000 });
  const home = Date.now() - startedAt;
  let row = NaN;
  if (withBook) {
    await byId(page, `home.userBook.${book.id}`).waitFor({ timeout: 120000 });
    row = Date.now() - startedAt;
  }
  return { home, row };
}

async function withProfile(seed, body) {
  const { home, kv } = seedProfile('corvessa-user-books-bench-');
  for (const [name, text] of Object.entries(seed)) writeFileSync(join(kv, name), text);
  const app = await launchApp({ home, timeoutMs: 120000 });
  try {
    await body(app, kv);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
}

const sizes = (kv) => Object.fromEntries(readdirSync(kv).map((f) => [f, statSync(join(kv, f)).mtimeMs]));

// The launch without any book, and what one large value costs through the host's key-value read: the old-form
// record under a key of its own, read from the page as the store reads it, then parsed.
await withProfile({ 'bench-large-value.json': large }, async (app) => {
  const { page, startedAt } = app;
  await byId(page, 'aso.screen.home').waitFor({ timeout: 120000 });
  console.log(`App, no personal book: home screen shown ${Date.now() - startedAt} ms after launch`);
  const t = await page.evaluate(async () => {
    const ipc = window.__CORVESSA_IPC__;
    const t0 = performance.now();
    const text = await ipc.invoke('kv_get', JSON.stringify({ key: 'bench-large-value' }));
    const t1 = performance.now();
    JSON.parse(text);
    const t2 = performance.now();
    await ipc.invoke('kv_set', JSON.stringify({ key: 'bench-large-copy', value: text }));
    const t3 = performance.now();
    const size = Math.ceil(text.length / 100);
    for (let i = 0; i < 100; i++) {
      await ipc.invoke(
        'kv_set',
        JSON.stringify({ key: `bench-part.${i}`, value: text.slice(i * size, (i + 1) * size) }),
      );
    }
    return { read: t1 - t0, parse: t2 - t1, write: t3 - t2, parts: performance.now() - t3 };
  });
  console.log(
    `App: one ${mb([large])} value read through the page bridge in ${ms(t.read)}, parsed in the page in ${ms(t.parse)}; ` +
      `written back in ${ms(t.write)}, or as 100 values of a hundredth each in ${ms(t.parts)}`,
  );
});

const stored = Object.values(files);
await withProfile(files, async (app, kv) => {
  const { page } = app;
  const launch = await launchTimes(app);
  console.log(
    `App, book of ${index.state.items.length} items as stored now (${stored.length} files, ${mb(stored)}; ` +
      `"user-books" ${mb([files['user-books.json']])}): home screen ${ms(launch.home)} after launch, the book's row ${ms(launch.row)}`,
  );
  let t0 = performance.now();
  await page.goto(`corvessa://app/user-book/${book.id}`);
  await byId(page, 'userBook.catalog.root').waitFor({ timeout: 120000 });
  await byId(page, `userBook.item.${item.id}`).waitFor({ timeout: 60000 });
  console.log(
    `App: catalogue shown ${ms(performance.now() - t0)} after its address was opened on a cold page (the restore included)`,
  );
  const before = sizes(kv);
  t0 = performance.now();
  await byId(page, `userBook.item.${item.id}`).click();
  await byId(page, 'reader.status').waitFor({ timeout: 60000 });
  console.log(`App: item opened in the reader in ${ms(performance.now() - t0)}`);
  await page.waitForTimeout(1500);
  const after = sizes(kv);
  const written = Object.keys(after).filter((f) => after[f] !== before[f]);
  const bytes = written.reduce((n, f) => n + statSync(join(kv, f)).size, 0);
  console.log(`App: reading the item rewrote ${written.join(', ') || 'nothing'} (${bytes} bytes)`);
});

const old = large;
await withProfile({ 'user-books.json': old }, async (app, kv) => {
  const launch = await launchTimes(app);
  console.log(
    `App, the same book as one old-form record (${mb([old])}), first start: home screen ${ms(launch.home)} after launch, ` +
      `the book's row ${ms(launch.row)}`,
  );
  // The record is rewritten in the current form once it has been read.
  const end = Date.now() + 120000;
  while (Date.now() < end && statSync(join(kv, 'user-books.json')).size >= old.length)
    await app.page.waitForTimeout(250);
  const after = readdirSync(kv).filter((f) => f.startsWith('user-book') && f.endsWith('.json'));
  const texts = after.map((f) => readFileSync(join(kv, f), 'utf8'));
  console.log(`App: after that start the book is stored in ${after.length} files (${mb(texts)})`);
});

const times = { none: [], home: [], row: [] };
for (let i = 0; i < launches; i++) {
  for (const withBook of i % 2 ? [false, true] : [true, false]) {
    await withProfile(withBook ? files : {}, async (app) => {
      const launch = await launchTimes(app, withBook);
      if (!withBook) times.none.push(launch.home);
      else {
        times.home.push(launch.home);
        times.row.push(launch.row);
      }
    });
  }
}
console.log(
  `App, ${launches} launches of each (medians): home screen ${ms(median(times.none))} without a book; ` +
    `with the 10,000-game book ${ms(median(times.home))}, its row ${ms(median(times.row))}`,
);
