// The review schedule on the real program: a solve record stored yesterday's
// way is not due today; with the training clock moved one day forward (a test
// build's hook) it is listed under "/review" and counted on the home tab.
// Screenshots land in build/screenshots/training.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { byId } from './page.mjs';

const SHOTS = join(process.cwd(), 'build', 'screenshots', 'training');
mkdirSync(SHOTS, { recursive: true });
const DAY = 86_400_000;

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
