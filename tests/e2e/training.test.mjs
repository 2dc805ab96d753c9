// The solve trainer and the review schedule on the real program: an item of
// the local content origin solved with one mistake is stored with a one-day
// interval; a record is not due today, and with the training clock moved one
// day forward (a test build's hook) it is listed under "/review" and counted
// on the home tab. Screenshots land in build/screenshots/training.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from './app.mjs';
import { readKvState, seedProfile } from './profile.mjs';
import { byId, clickSquare, drawnPieces, playAndAwaitReply, waitUntil } from './page.mjs';
import { startContentOrigin } from '../../tools/content-origin/origin.mjs';

const SHOTS = join(process.cwd(), 'build', 'screenshots', 'training');
mkdirSync(SHOTS, { recursive: true });
const DAY = 86_400_000;
const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const ORIGIN_PORT = Number(new URL(ORIGIN).port || 443);

async function shot(page, name) {
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

function record(solvedAt, intervalDays) {
  return {
    status: 'solved',
    attempts: 1,
    bestMistakes: 1,
    lastMistakes: 1,
    lastHints: 0,
    solvedAt,
    srs: { reps: 1, intervalDays, ease: 2.36, dueAt: solvedAt + intervalDays * DAY },
  };
}

test('a record due tomorrow comes up on the review list and the home badge one day later', async (t) => {
  const { home, kv } = seedProfile('corvessa-training-');
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const now = Date.now();
  writeFileSync(
    join(kv, 'training-progress.json'),
    JSON.stringify({ state: { records: { 'vkr:3': record(now, 1), 'vkr:7': record(now, 6) } }, version: 0 }),
  );
  writeFileSync(join(kv, 'bookmarks.json'), JSON.stringify({ state: { bookmarks: { 'vkr:12': now } }, version: 0 }));
  const app = await launchApp({ home });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1000, height: 760 }).catch(() => {});
    const review = byId(page, 'home.entry.review');
    await review.waitFor({ timeout: 20000 });
    assert.equal(await review.getAttribute('aria-label'), 'Review. Due problems and bookmarked studies');
    assert.equal(await page.locator('[data-testid="home.entry.review.badge"]').count(), 0);

    await page.goto('corvessa://app/review');
    await byId(page, 'review.row.vkr:12').waitFor({ timeout: 20000 });
    assert.equal(await page.locator('[data-testid="review.row.vkr:3"]').count(), 0);
    await shot(page, 'review-today');

    // One day later (the page's training clock, moved by the test build's hook).
    await page.goto('corvessa://app/dev/clock?days=1');
    await byId(page, 'home.entry.review.badge').waitFor({ timeout: 20000 });
    assert.equal(await byId(page, 'home.entry.review.badge').textContent(), '1');
    assert.equal(await review.getAttribute('aria-label'), 'Review. 1 due for review');
    await shot(page, 'home-tomorrow');

    await review.click();
    const row = byId(page, 'review.row.vkr:3');
    await row.waitFor({ timeout: 20000 });
    const rows = await page.$$eval('[data-testid^="review.row."]', (els) =>
      els.map((e) => [e.getAttribute('data-testid'), e.getAttribute('aria-label')]),
    );
    assert.deepEqual(
      rows.map((r) => r[0]),
      ['review.row.vkr:3', 'review.row.vkr:12'],
    );
    assert.match(rows[0][1], /^Due for review · .+: .+$/);
    assert.match(rows[1][1], /^Saved · .+: .+$/);
    await shot(page, 'review-tomorrow');
  } finally {
    await app.close();
  }
});

const bannerText = (page) => byId(page, 'solve.bannerText').textContent();

async function waitBanner(page, want) {
  await waitUntil(
    page,
    (w) => document.querySelector('[data-testid="solve.bannerText"]')?.textContent === w,
    want,
    `the banner "${want}"`,
    15000,
  );
}

const revealEnabled = () =>
  document.querySelector('[data-testid="solve.reveal"]')?.getAttribute('aria-disabled') !== 'true';

test('solving a book item with one mistake, stored and due for review the next day', { timeout: 180000 }, async (t) => {
  const origin = await startContentOrigin({ port: ORIGIN_PORT });
  t.after(() => origin.stop());
  const { home, kv } = seedProfile('corvessa-solve-');
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const key = 'fan-gong-ma-zhuan-ji:53';
  const app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1000, height: 860 }).catch(() => {});
    await byId(page, 'home.entry.play').waitFor({ timeout: 20000 });
    await page.goto('corvessa://app/book/fan-gong-ma-zhuan-ji/53/solve');
    await waitBanner(page, 'Follow the solution · Your move');
    await shot(page, 'solve-start');

    // A legal move that is not the book's: a mistake, the board unchanged and
    // standing where it stood, at the same size.
    const start = await drawnPieces(page);
    const boardBox = await byId(page, 'aso.board').boundingBox();
    await clickSquare(page, 'h2');
    await clickSquare(page, 'h4');
    await waitBanner(page, 'Not quite — try another move');
    assert.equal(await byId(page, 'solve.mistakes').textContent(), 'Mistakes: 1');
    assert.deepEqual(await drawnPieces(page), start);
    assert.deepEqual(await byId(page, 'aso.board').boundingBox(), boardBox);
    await shot(page, 'solve-mistake');

    // A press on an empty square with nothing selected costs nothing.
    await clickSquare(page, 'e5');
    assert.equal(await byId(page, 'solve.mistakes').textContent(), 'Mistakes: 1');

    // The book's moves; the program answers each one.
    await playAndAwaitReply(page, 'h2e2');
    await waitUntil(page, revealEnabled, null, 'the user’s turn again');
    assert.equal(await bannerText(page), 'Follow the solution · Your move');
    await playAndAwaitReply(page, 'h0g2');
    await waitUntil(page, revealEnabled, null, 'the user’s turn again');
    await playAndAwaitReply(page, 'i0h0');
    await waitBanner(page, 'Solved!');
    // The mark beside it is drawn from the icon font, not left to an emoji font the system may lack.
    assert.ok(await byId(page, 'solve.solvedMark').isVisible());
    assert.equal(await byId(page, 'solve.mistakes').textContent(), 'Mistakes: 1');
    await shot(page, 'solve-solved');

    // One mistake, no hint: graded "hard", a first record due in one day.
    const end = Date.now() + 15000;
    let stored;
    while (!(stored = readKvState(kv, 'training-progress')?.records?.[key])) {
      if (Date.now() > end) throw new Error('no training record stored');
      await page.waitForTimeout(100);
    }
    assert.equal(stored.status, 'solved');
    assert.equal(stored.attempts, 1);
    assert.equal(stored.lastMistakes, 1);
    assert.equal(stored.lastHints, 0);
    assert.equal(stored.srs.reps, 1);
    assert.equal(stored.srs.intervalDays, 1);
    assert.ok(Math.abs(stored.srs.ease - 2.36) < 1e-9, String(stored.srs.ease));
    assert.equal(stored.srs.dueAt, stored.solvedAt + DAY);

    // Not due today; the next day it is listed and counted.
    await page.goto('corvessa://app/review');
    await byId(page, 'aso.screen.review').waitFor({ timeout: 20000 });
    assert.equal(await page.locator(`[data-testid="review.row.${key}"]`).count(), 0);
    await page.goto('corvessa://app/dev/clock?days=1');
    await byId(page, 'home.entry.review.badge').waitFor({ timeout: 20000 });
    assert.equal(await byId(page, 'home.entry.review.badge').textContent(), '1');
    // The home tab offers to continue with the item, with the book's progress.
    const next = byId(page, 'home.continue.row');
    await next.waitFor({ timeout: 20000 });
    assert.equal(await next.getAttribute('href'), '/book/fan-gong-ma-zhuan-ji/53');
    assert.match(await next.getAttribute('aria-label'), /\. Solved 1\/53$/);
    await shot(page, 'home-continue');
    await byId(page, 'home.entry.review').click();
    const row = byId(page, `review.row.${key}`);
    await row.waitFor({ timeout: 20000 });
    assert.match(await row.getAttribute('aria-label'), /^Due for review · .+: .+$/);
    await shot(page, 'review-after-solve');
  } finally {
    await app.close();
  }
});
