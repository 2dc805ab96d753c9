// Personal books in the real application: a book of 10,000 games (made by
// bench/userBooksBenchmark.ts from the real sample files) is put in a fresh
// profile; the program starts, the book's catalogue opens and one item is
// read. Prints the time to the catalogue and to the item, and what reading
// the item wrote to the key-value folder.
//   bash scripts/build.sh && node bench/user-books-app-bench.mjs
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';
import { byId } from '../tests/e2e/page.mjs';

const record = join(tmpdir(), `corvessa-user-books-${process.pid}.json`);
const made = spawnSync(process.execPath, ['--import', 'tsx', 'bench/userBooksBenchmark.ts'], {
  stdio: 'inherit',
  env: { ...process.env, USER_BOOKS_RECORD: record },
});
if (made.status !== 0) process.exit(1);
const { home, kv } = seedProfile('corvessa-user-books-bench-');
const text = readFileSync(record, 'utf8');
rmSync(record, { force: true });
writeFileSync(join(kv, 'user-books.json'), text);
const state = JSON.parse(text).state;
const book = state.books[0];
const item = state.items.find((i) => i.bookId === book.id);

const sizes = () => Object.fromEntries(readdirSync(kv).map((f) => [f, statSync(join(kv, f)).mtimeMs]));
const app = await launchApp({ home, timeoutMs: 120000 });
try {
  const { page } = app;
  let t0 = performance.now();
  await page.goto(`corvessa://app/user-book/${book.id}`);
  await byId(page, 'userBook.catalog.root').waitFor({ timeout: 120000 });
  await byId(page, `userBook.item.${item.id}`).waitFor({ timeout: 60000 });
  console.log(
    `App: catalogue of ${state.items.length} items (${(text.length / 1e6).toFixed(1)} MB record) shown ${(performance.now() - t0).toFixed(0)} ms after the address was opened (the record read and parsed at start-up included)`,
  );
  const before = sizes();
  t0 = performance.now();
  await byId(page, `userBook.item.${item.id}`).click();
  await byId(page, 'reader.status').waitFor({ timeout: 60000 });
  console.log(`App: item opened in the reader in ${(performance.now() - t0).toFixed(0)} ms`);
  await page.waitForTimeout(1500);
  const after = sizes();
  const written = Object.keys(after).filter((f) => after[f] !== before[f]);
  const bytes = written.reduce((n, f) => n + statSync(join(kv, f)).size, 0);
  console.log(`App: reading the item rewrote ${written.join(', ') || 'nothing'} (${bytes} bytes)`);
} finally {
  await app.close();
  rmSync(home, { recursive: true, force: true });
}
