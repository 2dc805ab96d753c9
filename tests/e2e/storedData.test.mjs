// Damaged stored data on the real application: a saved-positions record with
// one byte that is not UTF-8, and a play-history record cut short. Both are
// set aside under a copy's key before anything writes over them, the person
// is told once in their language, and the key-value folder keeps no lock
// files. The personal-book store sweeps moves parts no record names. A
// screenshot of the notice lands in build/screenshots/stored-data.
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { byId } from './page.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = join(ROOT, 'build', 'screenshots', 'stored-data');

test('damaged records are kept aside and the person is told; stale parts and locks go', async () => {
  mkdirSync(SHOTS, { recursive: true });
  const { home, kv } = seedProfile('corvessa-stored-data-', { locale: 'vi' });
  const positions = Array.from({ length: 200 }, (_, i) => ({
    id: `p${i}`,
    fen: 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1',
    title: `Thế ${i}`,
    groupId: null,
    createdAt: i,
  }));
  const record = Buffer.from(JSON.stringify({ state: { positions, groups: [] }, version: 4 }), 'utf8');
  const damaged = Buffer.concat([record.subarray(0, 100), Buffer.from([0xff]), record.subarray(101)]);
  writeFileSync(join(kv, 'saved-positions.json'), damaged);
  const cut = '{"state":{"games":[{"id":"g1"';
  writeFileSync(join(kv, 'play-history.json'), cut);
  const book = { id: 'ubook-1', title: 'Sách', createdAt: 1, updatedAt: 1 };
  const item = { id: 'uitem-1', bookId: 'ubook-1', title: 'Ván 1', fen: positions[0].fen, sortIndex: 0, createdAt: 1 };
  writeFileSync(
    join(kv, 'user-books.json'),
    JSON.stringify({ state: { books: [book], items: [item], lastItemByBook: {} }, version: 3 }),
  );
  writeFileSync(join(kv, 'user-book-moves.ubook-1.0.json'), JSON.stringify({ 'uitem-1': { uciMoves: ['h2e2'] } }));
  writeFileSync(join(kv, 'user-book-moves.ubook-gone.0.json'), '{}');
  writeFileSync(join(kv, 'old-key.json.lock'), '');

  const app = await launchApp({ home });
  try {
    const { page } = app;
    await byId(page, 'storage.unreadable').waitFor({ timeout: 30000 });
    // Each store reads its record when it first loads, so the second name may
    // join the notice a little after the first.
    await app.waitForPage(
      'the notice naming both records',
      () => {
        const t = document.querySelector('[data-testid="storage.unreadable"]')?.textContent ?? '';
        return t.includes('saved-positions') && t.includes('play-history');
      },
      undefined,
      30000,
    );
    const text = await byId(page, 'storage.unreadable').innerText();
    assert.match(text, /saved-positions/);
    assert.match(text, /play-history/);
    assert.match(text, /bản sao/, 'told in the interface language');
    await page.waitForTimeout(400);
    await page.screenshot({ path: join(SHOTS, 'notice.png') });

    assert.deepEqual(readFileSync(join(kv, 'saved-positions.unreadable.json')), damaged);
    assert.equal(readFileSync(join(kv, 'play-history.unreadable.json'), 'utf8'), cut);
    const deadline = Date.now() + 15000;
    while (existsSync(join(kv, 'user-book-moves.ubook-gone.0.json')) && Date.now() < deadline) {
      await page.waitForTimeout(100);
    }
    assert.ok(!existsSync(join(kv, 'user-book-moves.ubook-gone.0.json')), 'the orphaned part is swept');
    assert.ok(existsSync(join(kv, 'user-book-moves.ubook-1.0.json')), 'the named part stays');
    assert.deepEqual(
      readdirSync(kv).filter((f) => f.endsWith('.lock')),
      [],
    );

    await byId(page, 'storage.unreadable.dismiss').click();
    await byId(page, 'storage.unreadable').waitFor({ state: 'detached', timeout: 10000 });
  } finally {
    await app.close();
  }
});
