// Reader timings on the real application with the local content origin:
//   - opening an item's address until its board is drawn, cold (a fresh page,
//     the item fetched from the origin) and from memory (paging to a
//     neighbour the reader has already fetched);
//   - one step forward: from the key press to the frame after the board changed.
// Run `bash scripts/build.sh` against the origin first (scripts/test.sh does).
//
//   node bench/reader-bench.mjs [--rounds N]
import { rmSync } from 'node:fs';
import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';
import { waitUntil } from '../tests/e2e/page.mjs';
import { startContentOrigin } from '../tools/content-origin/origin.mjs';

const rounds = Number(process.argv[process.argv.indexOf('--rounds') + 1]) || 5;
const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const BOOK = 'fan-gong-ma-zhuan-ji';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, p95 ${p95(xs).toFixed(1)} ms, n=${xs.length}`;

/** The board of item `id` is on screen with its pieces drawn. */
const boardDrawn = (id) => {
  const status = document.querySelector('[data-testid="reader.status"]');
  const board = document.querySelector('[data-testid="aso.board"]');
  return !!status && !!board && location.pathname.endsWith(`/${id}`) && board.querySelectorAll('img').length > 10;
};

const origin = await startContentOrigin({ port: Number(new URL(ORIGIN).port || 443) });
const { home } = seedProfile('corvessa-reader-bench-');
const app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
try {
  const { page } = app;
  await page.setViewportSize({ width: 1200, height: 820 }).catch(() => {});
  const cold = [];
  const cached = [];
  for (let r = 0; r < rounds; r++) {
    // A fresh page each round: nothing of the item is in memory.
    const t0 = Date.now();
    await page.goto(`corvessa://app/book/${BOOK}/51`);
    await waitUntil(page, boardDrawn, 51, 'item 51', 30000);
    cold.push(Date.now() - t0);
    // Its neighbour was fetched in the background while item 51 was shown.
    await page.waitForTimeout(500);
    const t1 = await page.evaluate(() => performance.now());
    await page.click('[data-testid="reader.pager.next"]');
    await waitUntil(page, boardDrawn, 52, 'item 52', 30000);
    cached.push(
      (await page.evaluate(() => new Promise((res) => requestAnimationFrame(() => res(performance.now()))))) - t1,
    );
  }
  // One step forward, measured inside the page: key down to the frame after the change.
  await page.goto(`corvessa://app/book/${BOOK}/53`);
  await waitUntil(page, boardDrawn, 53, 'item 53', 30000);
  const steps = [];
  for (let r = 0; r < rounds * 4; r++) {
    if (r % 6 === 0) {
      await page.keyboard.press('Home');
      await page.waitForTimeout(100);
    }
    const ms = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const status = document.querySelector('[data-testid="reader.status"]');
          const before = status.getAttribute('aria-label');
          const start = performance.now();
          const observer = new MutationObserver(() => {
            if (status.getAttribute('aria-label') === before) return;
            observer.disconnect();
            requestAnimationFrame(() => resolve(performance.now() - start));
          });
          observer.observe(status, { attributes: true });
          document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
        }),
    );
    steps.push(ms);
  }
  console.log(`open item address, cold from the origin (page load included): ${fmt(cold)}`);
  console.log(`open neighbour from memory (pager press to drawn board):       ${fmt(cached)}`);
  console.log(
    `one step forward (key press to the next frame):                ${fmt(steps)} (one frame at 60 fps: 16.7 ms)`,
  );
} finally {
  await app.close();
  await origin.stop();
  rmSync(home, { recursive: true, force: true });
}
