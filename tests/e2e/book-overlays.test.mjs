// Overlays on the real application: switching the interface language re-titles
// a book's catalogue (lazily loaded title pieces of the page) and its item's
// comments (comment files served by the local content origin, deciphered and
// cleaned); a book item opens on the play screen with paging between items.
// The page must have been built against this origin (scripts/test.sh does so).
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { startContentOrigin } from '../../tools/content-origin/origin.mjs';
import { byId, waitUntil } from './page.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = join(ROOT, 'build', 'screenshots', 'book-overlays');
const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const ORIGIN_PORT = Number(new URL(ORIGIN).port || 443);
const BOOK = 'fan-gong-ma-zhuan-ji';

const textOf = (page, id) =>
  page.evaluate((i) => document.querySelector(`[data-testid="${i}"]`)?.textContent ?? null, id);

/** Chooses a language on the check screen and waits until titles and comments are in it. */
async function switchTo(page, locale) {
  const started = Date.now();
  await byId(page, `overlay.locale.${locale}`).click();
  await waitUntil(
    page,
    (want) => document.querySelector('[data-testid="overlay.state"]')?.textContent === want,
    `${locale} ready`,
    `${locale} overlays`,
    30000,
  );
  await byId(page, 'overlay.commentCount').waitFor({ timeout: 30000 });
  const ms = Date.now() - started;
  const comments = [];
  const count = Number(await textOf(page, 'overlay.commentCount'));
  for (let i = 0; i < count; i++) comments.push(await textOf(page, `overlay.comment.${i}`));
  return {
    ms,
    book: await textOf(page, 'overlay.bookTitle'),
    chapter: await textOf(page, 'overlay.chapter.1'),
    item: await textOf(page, 'overlay.item.1'),
    comments,
  };
}

test('switching the language re-titles a book and translates its item comments', async () => {
  const origin = await startContentOrigin({ port: ORIGIN_PORT });
  const { home } = seedProfile('corvessa-overlays-', { locale: 'vi' });
  let app;
  try {
    app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
    const { page } = app;
    mkdirSync(SHOTS, { recursive: true });
    await page.goto(`corvessa://app/dev/book-overlays?book=${BOOK}&item=51`);
    await byId(page, 'overlay.bookTitle').waitFor({ timeout: 30000 });

    const vi = await switchTo(page, 'vi');
    assert.equal(vi.book, 'Phản cung mã chuyên tập');
    assert.equal(vi.chapter, 'Chương 1');
    assert.equal(vi.item, 'Mẫu: Các biến và nhánh lồng');
    assert.ok(vi.comments.includes('Pháo đầu mở cuộc.'), JSON.stringify(vi.comments));
    await page.screenshot({ path: join(SHOTS, 'vi.png') });

    const en = await switchTo(page, 'en');
    assert.equal(en.book, 'The Reverse Palace Horse');
    assert.equal(en.chapter, 'Chapter 1');
    assert.equal(en.item, 'Sample: Variants and a nested branch');
    assert.ok(en.comments.includes('The central cannon opens the game.'), JSON.stringify(en.comments));
    assert.equal(en.comments.length, vi.comments.length, 'every comment of the item has its translation');
    await page.screenshot({ path: join(SHOTS, 'en.png') });

    // Chinese readers see the cleaned source text; no comment file is asked for.
    const zh = await switchTo(page, 'zh');
    assert.equal(zh.book, '反宫马专集');
    assert.equal(zh.chapter, '第 1 章');
    assert.equal(zh.item, '示例：变例与嵌套分支');
    assert.ok(zh.comments.includes('Pháo đầu mở cuộc.'), JSON.stringify(zh.comments));
    await page.screenshot({ path: join(SHOTS, 'zh.png') });

    // Back to English: everything comes from memory, at once.
    const again = await switchTo(page, 'en');
    assert.deepEqual(again.comments, en.comments);

    const requests = (await origin.requests()).filter((r) => r.path.startsWith(`/data/${BOOK}/comments.`));
    assert.deepEqual(
      requests.map((r) => `${r.path}${r.query}`).sort(),
      [`/data/${BOOK}/comments.en.enc?v=2`, `/data/${BOOK}/comments.vi.enc?v=2`],
      'one request per language, at the comment version',
    );
    console.log(
      `language switch to titles and comments on screen: en ${en.ms} ms (first), zh ${zh.ms} ms, en again ${again.ms} ms`,
    );
  } finally {
    await app?.close();
    await origin.stop();
    rmSync(home, { recursive: true, force: true });
  }
});

test('a book item opens on the play screen, pages to its neighbour, and a missing one says so', async () => {
  const origin = await startContentOrigin({ port: ORIGIN_PORT });
  const { home } = seedProfile('corvessa-overlays-play-');
  let app;
  try {
    app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
    const { page } = app;
    mkdirSync(SHOTS, { recursive: true });

    // The reader's and the trainer's headers speak the interface's language, as the catalogue does.
    for (const path of [`/book/${BOOK}/1`, `/book/${BOOK}/1/solve`]) {
      await page.goto(`corvessa://app${path}`);
      await page.getByText('Sample: Variants and a nested branch').first().waitFor({ timeout: 30000 });
      await page.getByText('Chapter 1', { exact: true }).first().waitFor({ timeout: 10000 });
      const body = await page.evaluate(() => document.body.textContent ?? '');
      assert.ok(!body.includes('Mẫu: Các biến và nhánh lồng'), `${path} shows the Vietnamese title`);
    }
    await page.screenshot({ path: join(SHOTS, 'reader-en-title.png') });

    // An id the book does not hold (every item it lists is published now).
    await page.goto(`corvessa://app/play?book=${BOOK}&id=9999`);
    await byId(page, 'play.notFound').waitFor({ timeout: 30000 });
    assert.equal(await textOf(page, 'play.notFound'), 'Could not find problem #9999.');

    await page.goto(`corvessa://app/play?book=${BOOK}&id=52`);
    // First visit: the setup screen once the item has loaded, then the game.
    await page.waitForSelector('[data-testid="aso.play.start"], [data-testid="aso.board"]', { timeout: 30000 });
    if (await byId(page, 'aso.play.start').isVisible()) await byId(page, 'aso.play.start').click();
    await byId(page, 'aso.board').waitFor({ timeout: 30000 });
    await byId(page, 'reader.pager.next').waitFor({ timeout: 10000 });
    await page.screenshot({ path: join(SHOTS, 'play-item-52.png') });
    await byId(page, 'reader.pager.next').click();
    await waitUntil(page, () => new URL(location.href).searchParams.get('id') === '53', null, 'the next item', 15000);
    await byId(page, 'aso.board').waitFor({ timeout: 30000 });
    const paths = (await origin.requests()).map((r) => r.path);
    assert.ok(paths.includes(`/data/${BOOK}/bai-053.enc`), 'the neighbour was loaded');
  } finally {
    await app?.close();
    await origin.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
