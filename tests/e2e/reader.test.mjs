// The book reader on the real application with the project's local content
// origin: an item of an openings book opened from its address, stepped to a
// fork by keys, a branch picked with "1" and left with ←, a branch read to its
// end (studied mark stored and shown in the tree), a bookmark, auto-play
// through both branches with narration (the clip asked for with its version),
// and after a restart the last visit, the bookmark and the studied marks; a
// long item title in the header at two window sizes.
// Screenshots of the wide and narrow reader land in build/screenshots/reader.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp } from './app.mjs';
import { readKv, seedProfile, waitKv } from './profile.mjs';
import { byId, waitUntil } from './page.mjs';
import { startContentOrigin } from '../../tools/content-origin/origin.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = join(ROOT, 'build', 'screenshots', 'reader');
const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const ORIGIN_PORT = Number(new URL(ORIGIN).port || 443);
const BOOK = 'fan-gong-ma-zhuan-ji';
const ITEM = 51;
const MAIN = '{"type":"main"}';
const A = `${MAIN}/{"type":"footnote","footnoteId":"a"}`;
const B = `${MAIN}/{"type":"footnote","footnoteId":"b"}`;
const N = `${A}/{"type":"footnote","footnoteId":"n"}`;

const statusOf = () => document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label') ?? null;

async function status(page) {
  return page.evaluate(statusOf);
}

async function waitStatus(page, want, timeoutMs = 15000) {
  await waitUntil(
    page,
    (w) => document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label') === w,
    want,
    `the reader at ${want}`,
    timeoutMs,
  );
}

async function press(page, key, want) {
  await page.keyboard.press(key);
  await waitStatus(page, want);
}

async function shot(page, name) {
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

test('reading a book item through its branches', { timeout: 240000 }, async (t) => {
  mkdirSync(SHOTS, { recursive: true });
  const origin = await startContentOrigin({ port: ORIGIN_PORT });
  t.after(() => origin.stop());
  const { home, kv } = seedProfile('corvessa-reader-', { locale: 'vi' });
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const env = { CORVESSA_CA_FILE: origin.caFile };
  const recordKey = `${BOOK}:${ITEM}`;

  let app = await launchApp({ home, env });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1200, height: 820 }).catch(() => {});
    await page.goto(`corvessa://app/book/${BOOK}/${ITEM}`);
    await waitStatus(page, `${MAIN}#0/4`, 30000);

    await t.test('keys step to the fork; "1" enters the first branch and ← comes back', async () => {
      for (let i = 1; i <= 4; i++) await press(page, 'ArrowRight', `${MAIN}#${i}/4`);
      assert.equal(await page.locator('[data-testid^="reader.chip."]').count(), 2);
      await shot(page, 'wide-fork');
      await press(page, '1', `${A}#1/2`);
      await byId(page, 'reader.comment.text').waitFor();
      assert.equal(await byId(page, 'reader.comment.text').textContent(), 'Xe ra nhanh.');
      await shot(page, 'wide-branch-comment');
      await press(page, 'ArrowLeft', `${MAIN}#4/4`);
    });

    await t.test('a branch read to its end is stored as studied and marked in the tree', async () => {
      await press(page, '1', `${A}#1/2`);
      await press(page, 'ArrowRight', `${A}#2/2`);
      const { studied } = await waitKv(
        kv,
        'study-progress',
        (s) => `${recordKey}@0/${A}` in (s.studied ?? {}),
        'the branch marked studied',
      );
      assert.ok(`${recordKey}@0/${MAIN}` in studied, JSON.stringify(studied));
      // The main root of the tree carries the mark.
      await byId(page, 'reader.tree.studied').waitFor();
    });

    await t.test('bookmark', async () => {
      await byId(page, 'reader.bookmark').click();
      await waitKv(kv, 'bookmarks', (s) => recordKey in (s.bookmarks ?? {}), 'the bookmark');
    });

    await t.test('auto-play runs through both branches and switches itself off', async () => {
      await page.keyboard.press('Home');
      await page.keyboard.press('Home');
      await waitStatus(page, `${MAIN}#0/4`);
      await byId(page, 'aso.cuc-control.auto-play').click();
      const seen = new Set();
      const end = Date.now() + 120000;
      let sawRunning = false;
      for (;;) {
        const s = await status(page);
        if (s) seen.add(s);
        const running = await page.evaluate(
          () =>
            document.querySelector('[data-testid="aso.cuc-control.auto-play"]')?.getAttribute('aria-pressed') ===
            'true',
        );
        if (running) sawRunning = true;
        if (sawRunning && !running) break;
        if (Date.now() > end) throw new Error(`auto-play did not finish; seen ${[...seen].join(' ')}`);
        await page.waitForTimeout(100);
      }
      for (const want of [`${MAIN}#4/4`, `${A}#2/2`, `${N}#2/2`, `${B}#4/4`])
        assert.ok(seen.has(want), `${want} in ${[...seen].join(' ')}`);
      await shot(page, 'wide-after-autoplay');
    });

    await t.test('the narration clip is asked for with the book’s version', async () => {
      const clips = (await origin.requests()).filter((r) => r.path.startsWith(`/tts/${BOOK}/vi/bai-0${ITEM}/`));
      assert.ok(clips.length > 0, 'a clip was requested');
      for (const r of clips) assert.equal(r.query, '?v=18');
    });

    await t.test('narrow window: tabs for the board and the branches', async () => {
      await page.setViewportSize({ width: 720, height: 900 }).catch(() => {});
      await byId(page, 'aso.cuc-tab.board').waitFor();
      await shot(page, 'narrow-board');
      await byId(page, 'aso.cuc-tab.variants').click();
      await byId(page, 'aso.move-list').waitFor();
      await shot(page, 'narrow-branches');
    });
  } finally {
    await app.close();
  }

  // Everything above outlives the process.
  app = await launchApp({ home, env });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1200, height: 820 }).catch(() => {});
    const visits = readKv(kv, 'catalog-last-visit').state;
    assert.deepEqual(visits.lastByCatalog[BOOK], { itemBookKey: BOOK, itemId: ITEM });
    assert.equal(visits.recentVisit.itemId, ITEM);
    await page.goto(`corvessa://app/book/${BOOK}/${ITEM}`);
    await waitStatus(page, `${MAIN}#0/4`, 30000);
    await waitUntil(
      page,
      () => document.querySelector('[data-testid="reader.bookmark"]')?.getAttribute('aria-pressed') === 'true',
      null,
      'the bookmark restored',
    );
    await byId(page, 'reader.tree.studied').waitFor();
    await shot(page, 'wide-restarted');

    // A long item title uses the header's width: whole on one line in a wide window, wrapped in a narrow one,
    // never cut and never under the header's buttons.
    const LONG = 'Trung cuộc thực chiến: đỏ đi trước, sát sau 6 nước';
    await page.goto('corvessa://app/book/zhong-ju-miao-shou-300/18');
    await waitUntil(
      page,
      (text) => [...document.querySelectorAll('div')].some((d) => d.textContent === text && !d.children.length),
      LONG,
      'the long title in the header',
    );
    for (const [width, height, lines] of [
      [1280, 800, 1],
      [800, 600, 2],
    ]) {
      await page.setViewportSize({ width, height }).catch(() => {});
      await page.waitForTimeout(300);
      const title = await page.evaluate((text) => {
        const el = [...document.querySelectorAll('div')].find((d) => d.textContent === text && !d.children.length);
        if (!el) return null;
        const r = el.getBoundingClientRect();
        const lineHeight = Number.parseFloat(getComputedStyle(el).lineHeight);
        const covered = [...document.querySelectorAll('[role="button"]')]
          .map((b) => b.getBoundingClientRect())
          .filter((b) => b.width && b.bottom > r.top && b.top < r.bottom && b.right > r.left && b.left < r.right);
        return {
          cut: el.scrollWidth > el.clientWidth || el.scrollHeight > el.clientHeight + 1,
          lines: Math.round(r.height / lineHeight),
          covered: covered.length,
          inWindow: r.left >= 0 && r.right <= window.innerWidth,
        };
      }, LONG);
      await shot(page, `long-title-${width}`);
      assert.deepEqual(title, { cut: false, lines, covered: 0, inWindow: true }, `${width}×${height}`);
    }
  } finally {
    await app.close();
  }
});
