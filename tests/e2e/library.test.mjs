// The library on the real program: the catalogue tab's sections, a book's
// catalogue opening its guide by itself the first time (and not again once
// finished), progress marks from stored solve records, the last visit, and an
// opening's line paged by chapter; then an opening game of the local content
// origin reached through the collection's remembered places, played by
// itself and paged to its neighbour.
// Screenshots land in build/screenshots/library.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from './app.mjs';
import { readKvState, seedProfile } from './profile.mjs';
import { byId, waitUntil } from './page.mjs';
import { startContentOrigin } from '../../tools/content-origin/origin.mjs';

const SHOTS = join(process.cwd(), 'build', 'screenshots', 'library');
mkdirSync(SHOTS, { recursive: true });
const DAY = 86_400_000;
const BOOK = 'shi-yong-can-ju-1';
const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const ORIGIN_PORT = Number(new URL(ORIGIN).port || 443);

async function shot(page, name) {
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

const record = (status, dueAt) => ({
  status,
  attempts: 1,
  bestMistakes: 0,
  lastMistakes: 0,
  lastHints: 0,
  solvedAt: dueAt - DAY,
  srs: { reps: status === 'mastered' ? 3 : 1, intervalDays: 1, ease: 2.5, dueAt },
});

test('library tab, a catalogue with its guide, marks and last visit', async (t) => {
  const { home, kv } = seedProfile('corvessa-library-');
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const now = Date.now();
  writeFileSync(
    join(kv, 'training-progress.json'),
    JSON.stringify({
      state: {
        records: {
          [`${BOOK}:1`]: record('solved', now - 1000),
          [`${BOOK}:2`]: record('mastered', now + 9 * DAY),
          [`${BOOK}:3`]: record('solved', now + DAY),
        },
      },
      version: 0,
    }),
  );
  writeFileSync(
    join(kv, 'catalog-last-visit.json'),
    JSON.stringify({
      state: { lastByCatalog: { [BOOK]: { itemBookKey: BOOK, itemId: 45 } }, recentVisit: null },
      version: 0,
    }),
  );
  const app = await launchApp({ home });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1000, height: 760 }).catch(() => {});
    await byId(page, 'home.entry.play').waitFor({ timeout: 20000 });

    await page.click('[data-testid="aso.tab.library"]');
    await byId(page, 'library.section.sat-pha').waitFor({ timeout: 20000 });
    const tabs = await page.$$eval('[role="tab"][data-testid^="library.tab."]', (els) =>
      els.map((e) => e.getAttribute('data-testid')),
    );
    assert.equal(tabs.length, 5);
    await shot(page, 'library-tab');
    await page.click('[data-testid="library.tab.tan-cuoc"]');
    await byId(page, 'library.section.tan-cuoc').waitFor();

    // The first visit to a book with a guide opens the guide by itself.
    await page.goto(`corvessa://app/book/${BOOK}`);
    await byId(page, 'aso.screen.book-guide').waitFor({ timeout: 20000 });
    await shot(page, 'guide-first-slide');
    for (let i = 0; i < 5; i++) await page.click('[data-testid="guide.next"]');
    await waitUntil(page, () => !document.querySelector('[data-testid="guide.skip"]'), null, 'the last slide');
    assert.equal(await page.locator('[data-testid="guide.skip"]').count(), 0);
    await shot(page, 'guide-last-slide');
    await page.click('[data-testid="guide.next"]');

    // Back on the catalogue: marks, and the last visit's chapter opened at its item.
    const last = byId(page, `catalog.item.${BOOK}:45`);
    await last.waitFor({ timeout: 20000 });
    assert.equal(await last.getAttribute('aria-current'), 'location');
    // The list has scrolled to it: the whole row lies inside the list's view.
    await waitUntil(
      page,
      (id) => {
        const row = document.querySelector(`[data-testid="${id}"]`)?.getBoundingClientRect();
        const view = document.querySelector('[data-testid="catalog.list"]')?.getBoundingClientRect();
        return !!row && !!view && row.top >= view.top && row.bottom <= view.bottom;
      },
      `catalog.item.${BOOK}:45`,
      'the last visited item scrolled into view',
      10000,
    );
    await shot(page, 'catalog-last-visit');
    await page.click(
      `[data-testid="catalog.group.${await page.$eval('[data-testid^="catalog.group."]', (e) => e.getAttribute('data-testid').slice('catalog.group.'.length))}"]`,
    );
    await byId(page, `catalog.mark.${BOOK}:1`).waitFor({ timeout: 10000 });
    const marks = await Promise.all([1, 2, 3].map((id) => byId(page, `catalog.mark.${BOOK}:${id}`).textContent()));
    assert.deepEqual(marks, ['●', '★', '✓']);
    assert.match(await byId(page, 'catalog.progress').textContent(), /Solved 3\/300.*1 due for review/);
    await page.evaluate(() => document.querySelector('[data-testid="catalog.list"]')?.scrollTo(0, 0));
    await shot(page, 'catalog-marks');

    // The opening collection: an opening, its lines, a line's chapter of games.
    await page.goto('corvessa://app/xqipu');
    await byId(page, 'xqipu.opening.trung-phao-ju').click({ timeout: 20000 });
    await byId(page, 'xqipu.session.1').click({ timeout: 20000 });
    await byId(page, 'xqipu.game.1').waitFor({ timeout: 20000 });
    await page.click('[data-testid="xqipu.nextChapter"]');
    await byId(page, 'xqipu.game.13').waitFor({ timeout: 10000 });
    assert.match(await byId(page, 'xqipu.pageOf').textContent(), /^Chapter 2 \/ \d+$/);
    await shot(page, 'opening-session');

    // Coming back again does not open the guide: it was finished.
    await page.goto(`corvessa://app/book/${BOOK}`);
    await byId(page, 'catalog.list').waitFor({ timeout: 20000 });
    await page.waitForTimeout(1000);
    assert.equal(await page.locator('[data-testid="aso.screen.book-guide"]').count(), 0);
  } finally {
    await app.close();
  }
});

const MAIN = '{"type":"main"}';
const A = `${MAIN}/{"type":"footnote","footnoteId":"a"}`;
const B = `${MAIN}/{"type":"footnote","footnoteId":"b"}`;
const N = `${A}/{"type":"footnote","footnoteId":"n"}`;
const readerStatus = () => document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label') ?? null;
const autoPlayOn = () =>
  document.querySelector('[data-testid="aso.cuc-control.auto-play"]')?.getAttribute('aria-pressed') === 'true';

test('an opening game from the collection plays by itself', { timeout: 240000 }, async (t) => {
  const origin = await startContentOrigin({ port: ORIGIN_PORT });
  t.after(() => origin.stop());
  const { home, kv } = seedProfile('corvessa-opening-game-');
  t.after(() => rmSync(home, { recursive: true, force: true }));
  // The collection remembers the last line of the Central Cannon and its game 430.
  writeFileSync(
    join(kv, 'xqipu-last-visit.json'),
    JSON.stringify({
      state: {
        lastOpeningSlug: 'trung-phao-ju',
        lastSessionByOpening: { 'trung-phao-ju': 31 },
        lastBySession: { 'trung-phao-ju:31': { itemId: 430 } },
      },
      version: 0,
    }),
  );
  const app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1200, height: 820 }).catch(() => {});
    await byId(page, 'home.entry.play').waitFor({ timeout: 20000 });
    await page.goto('corvessa://app/xqipu');
    await byId(page, 'xqipu.opening.trung-phao-ju').click({ timeout: 20000 });
    await byId(page, 'xqipu.session.31').click({ timeout: 20000 });
    // The line opens at the chapter of its last game, that game marked.
    const game = byId(page, 'xqipu.game.430');
    await game.waitFor({ timeout: 20000 });
    assert.match(await byId(page, 'xqipu.pageOf').textContent(), /^Chapter 36 \/ 36$/);
    await game.click();

    await waitUntil(
      page,
      (w) => document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label') === w,
      `${MAIN}#0/4`,
      'the game on the board',
      30000,
    );
    // The reader without study controls: no solving, no restudy; auto-play offered.
    assert.equal(await page.locator('[data-testid="aso.cuc-control.solve-trainer"]').count(), 0);
    assert.equal(await page.locator('[data-testid="aso.cuc-control.reset-branch"]').count(), 0);
    // Game 430 is the tenth of chapter 36.
    await page.locator('text="Game 10" >> visible=true').first().waitFor({ timeout: 10000 });
    await page.locator('text="Chapter 36" >> visible=true').first().waitFor({ timeout: 10000 });
    await page.screenshot({ path: join(SHOTS, 'opening-game.png') });

    await byId(page, 'aso.cuc-control.auto-play').click();
    const seen = new Set();
    let sawRunning = false;
    const end = Date.now() + 120000;
    for (;;) {
      const s = await page.evaluate(readerStatus);
      if (s) seen.add(s);
      const running = await page.evaluate(autoPlayOn);
      if (running) sawRunning = true;
      if (running && seen.has(`${A}#2/2`) && !seen.has('shot')) {
        seen.add('shot');
        await page.screenshot({ path: join(SHOTS, 'opening-game-autoplay.png') });
      }
      if (sawRunning && !running) break;
      if (Date.now() > end) throw new Error(`auto-play did not finish; seen ${[...seen].join(' ')}`);
      await page.waitForTimeout(100);
    }
    for (const want of [`${MAIN}#4/4`, `${A}#2/2`, `${N}#2/2`, `${B}#4/4`])
      assert.ok(seen.has(want), `${want} in ${[...seen].join(' ')}`);
    assert.equal(readKvState(kv, 'xqipu-last-visit').lastBySession['trung-phao-ju:31'].itemId, 430);

    // Paging back to game 429 (a plain line) remembers it as the session's last game.
    await byId(page, 'reader.pager.prev').click();
    await waitUntil(
      page,
      (w) => document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label') === w,
      `${MAIN}#0/6`,
      'game 429 on the board',
      30000,
    );
    const end2 = Date.now() + 15000;
    while (readKvState(kv, 'xqipu-last-visit')?.lastBySession?.['trung-phao-ju:31']?.itemId !== 429) {
      if (Date.now() > end2) throw new Error('game 429 not remembered');
      await page.waitForTimeout(100);
    }
    await page.locator('text="Game 9" >> visible=true').first().waitFor({ timeout: 10000 });
    await page.screenshot({ path: join(SHOTS, 'opening-game-paged.png') });
  } finally {
    await app.close();
  }
});
