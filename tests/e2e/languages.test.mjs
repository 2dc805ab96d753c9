// The play, review and settings screens in Chinese and in Vietnamese on the
// real application: each language is offered in its own name, and Chinese
// screens set their texts with Chinese punctuation. Screenshots of every
// screen land in build/screenshots/languages for reading the texts in place.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { byId, hintBusySeen, hintReady, playAndAwaitReply, waitUntil, watchHintBusy } from './page.mjs';

const SHOTS = join(process.cwd(), 'build', 'screenshots', 'languages');
mkdirSync(SHOTS, { recursive: true });

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
// A short finished game for the review screen: central cannon against the screen horses.
const GAME = {
  id: 'languages-1',
  ts: Date.UTC(2026, 0, 5, 9, 30),
  startFen: START,
  uciMoves: ['h2e2', 'h9g7', 'h0g2', 'i9h9', 'i0h0', 'b9c7'],
  outcome: 'draw',
  humanSide: 'red',
  depth: 5,
  rated: true,
  eloBefore: 1200,
  eloAfter: 1200,
};

const OWN_NAMES = { vi: 'Tiếng Việt', en: 'English', zh: '简体中文', 'zh-Hant': '繁體中文' };

async function shot(page, name) {
  await page.waitForTimeout(300); // let fonts and images settle for the picture
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

/** A second picture of the lower part of a long screen. */
async function lowerShot(page, name) {
  await page.mouse.move(550, 500);
  await page.mouse.wheel(0, 3000);
  await shot(page, `${name}-lower`);
}

/** Visible texts of the page with a dash set off by spaces, the Latin way. */
const spacedDashes = () => document.body.innerText.split('\n').filter((line) => / [—–] /.test(line));

for (const locale of ['zh', 'vi']) {
  test(`play, review and settings in ${locale}`, async (t) => {
    const { home, kv } = seedProfile(`corvessa-${locale}-`, { locale });
    writeFileSync(
      join(kv, 'play-history.json'),
      JSON.stringify({ state: { games: [GAME], playerElo: 1200 }, version: 0 }),
    );
    const app = await launchApp({ home });
    t.after(() => rmSync(home, { recursive: true, force: true }));
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1100, height: 800 }).catch(() => {});

      await t.test('settings: every language in its own name', async () => {
        await page.goto('corvessa://app/explore');
        await byId(page, 'aso.screen.explore').waitFor({ timeout: 30000 });
        for (const [code, name] of Object.entries(OWN_NAMES)) {
          assert.equal((await byId(page, `locale.${code}`).innerText()).trim(), name, code);
        }
        await shot(page, `settings-${locale}`);
        await byId(page, 'locale.vi').scrollIntoViewIfNeeded();
        await shot(page, `settings-${locale}-language`);
        if (locale === 'zh') assert.deepEqual(await page.evaluate(spacedDashes), []);
      });

      await t.test('play: the setup, then a game under way', async () => {
        await page.goto('corvessa://app/play');
        await byId(page, 'aso.play.setup').waitFor({ timeout: 30000 });
        await shot(page, `play-setup-${locale}`);
        await byId(page, 'play.level.Easy').click();
        await byId(page, 'aso.play.start').click();
        await waitUntil(page, hintReady, null, 'the engine to be ready', 60000);
        await watchHintBusy(page);
        await playAndAwaitReply(page, 'h2e2');
        await waitUntil(page, hintReady, null, 'the engine to answer', 60000);
        assert.ok(await hintBusySeen(page), 'the hint waits while the engine thinks');
        await shot(page, `play-${locale}`);
        await byId(page, 'play.hint').click();
        await waitUntil(page, hintReady, null, 'the hint', 60000);
        await lowerShot(page, `play-${locale}`);
        if (locale === 'zh') assert.deepEqual(await page.evaluate(spacedDashes), []);
      });

      await t.test('review: the finished game analysed', async () => {
        await page.goto(`corvessa://app/game-review?id=${GAME.id}`);
        await byId(page, 'aso.screen.game-review').waitFor({ timeout: 30000 });
        await byId(page, 'aso.game-review.done').waitFor({ state: 'attached', timeout: 120000 });
        await byId(page, 'review.forward').click();
        await shot(page, `review-${locale}`);
        await lowerShot(page, `review-${locale}`);
        if (locale === 'zh') assert.deepEqual(await page.evaluate(spacedDashes), []);
      });
    } finally {
      await app.close();
    }
  });
}
