// Drawing on the play board of the real application: an arrow dragged with
// the mouse between two squares and a marked square stay while the position
// stays, pieces still move by clicks through the drawing layer, and the move
// leaves a clean board.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { byId, clickSquare, drawnPieces, squarePoint, waitUntil } from './page.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = process.env.CORVESSA_SHOTS || join(ROOT, 'build', 'screenshots');

/** A real mouse drag in small steps, as a hand would move. */
async function drag(page, fromUci, toUci) {
  const a = await squarePoint(page, fromUci);
  const b = await squarePoint(page, toUci);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 12 });
  await page.mouse.up();
}

/** The number badges of the drawn arrows, in order. */
const sketchBadges = () => {
  const layer = document.querySelector('[data-testid="board-sketches"]');
  return layer ? [...layer.querySelectorAll('div[dir="auto"]')].map((e) => e.textContent) : [];
};

/** How many squares carry the yellow threat mark. */
const markCount = () =>
  [...document.querySelectorAll('[data-testid="aso.board"] div')].filter(
    (e) => getComputedStyle(e).backgroundColor === 'rgba(250, 204, 21, 0.42)',
  ).length;

test('an arrow dragged on the play board and a marked square stay until a move is played', async () => {
  const { home } = seedProfile('corvessa-sketch-');
  // Both sides are the user's, so the moves do not wait for the engine.
  writeFileSync(
    join(home, '.local', 'share', 'app.corvessa.desktop', 'kv', 'play-preferences.json'),
    JSON.stringify({
      state: { preferences: { engineSides: { red: false, black: false }, depth: 5, coach: false } },
      version: 8,
    }),
  );
  const app = await launchApp({ home });
  try {
    const { page } = app;
    mkdirSync(SHOTS, { recursive: true });
    await page.goto('corvessa://app/play');
    await byId(page, 'aso.board').waitFor({ timeout: 30000 });
    // The board is measured once the engine is ready: its start-up banner
    // takes room above the board while it shows, and the board moves when it
    // goes.
    await waitUntil(
      page,
      () => {
        const hint = document.querySelector('[data-testid="play.hint"]');
        return (
          !!hint &&
          hint.getAttribute('aria-disabled') !== 'true' &&
          !document.querySelector('[data-testid="engine.bootBanner"]')
        );
      },
      null,
      'the game to be ready',
      60000,
    );
    const start = await drawnPieces(page);
    assert.equal(start.length, 32, `all pieces drawn: ${start}`);

    await drag(page, 'e3', 'e6');
    await waitUntil(page, sketchBadges, null, 'the first arrow');
    assert.deepEqual(await page.evaluate(sketchBadges), ['1']);
    // A second arrow dragged from the first one's number badge continues the
    // chain from e6.
    const badge = await byId(page, 'board-sketches').locator('div[dir="auto"]').first().boundingBox();
    const g7 = await squarePoint(page, 'g7');
    await page.mouse.move(badge.x + badge.width / 2, badge.y + badge.height / 2);
    await page.mouse.down();
    await page.mouse.move(g7.x, g7.y, { steps: 12 });
    await page.mouse.up();
    await waitUntil(
      page,
      () => document.querySelectorAll('[data-testid="board-sketches"] div[dir="auto"]').length === 2,
      null,
      'the second arrow',
    );
    assert.deepEqual(await page.evaluate(sketchBadges), ['1', '2']);
    // A click on an empty square that no piece can go to marks it.
    await clickSquare(page, 'e8');
    await waitUntil(page, markCount, null, 'the marked square');
    assert.equal(await page.evaluate(markCount), 1);
    // Drawing moved no piece.
    assert.deepEqual(await drawnPieces(page), start);
    await page.screenshot({ path: join(SHOTS, 'play-sketch.png') });

    // The cannon h2-e2 is played by two clicks through the drawing layer.
    await clickSquare(page, 'h2');
    await clickSquare(page, 'e2');
    await waitUntil(
      page,
      () => !document.querySelector('[data-testid="board-sketches"]'),
      null,
      'the arrows to go with the move',
    );
    assert.equal(await page.evaluate(markCount), 0);
    const after = await drawnPieces(page);
    assert.ok(after.includes('red_cannon@4,2') && !after.includes('red_cannon@7,2'), `the cannon moved: ${after}`);
    await page.screenshot({ path: join(SHOTS, 'play-sketch-after-move.png') });
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});
