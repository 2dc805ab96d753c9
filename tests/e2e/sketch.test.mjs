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

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = process.env.CORVESSA_SHOTS || join(ROOT, 'build', 'screenshots');

const byId = (page, id) => page.locator(`[data-testid="${id}"]`).first();

// The page's security policy forbids eval, which waitForFunction relies on:
// poll with plain evaluations instead.
async function waitUntil(page, fn, arg, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await page.evaluate(fn, arg)) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** The page point of a square of an unflipped board, given in UCI form. */
async function squarePoint(page, uci) {
  const box = await byId(page, 'aso.board').boundingBox();
  const cell = box.width / 9;
  const col = uci.charCodeAt(0) - 97;
  const row = Number(uci.slice(1));
  return { x: box.x + cell / 2 + col * cell, y: box.y + cell / 2 + (9 - row) * cell };
}

async function click(page, uci) {
  const p = await squarePoint(page, uci);
  await page.mouse.click(p.x, p.y);
}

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

/** Where the pieces stand, as drawn: "red_cannon@7,2" and so on. */
async function pieces(page) {
  const box = await byId(page, 'aso.board').boundingBox();
  return page.evaluate((box) => {
    const cell = box.width / 9;
    const out = [];
    for (const img of document.querySelectorAll('[data-testid="aso.board"] img')) {
      const name = /\/((?:red|black)_[a-z]+)\.[0-9a-f]+\.webp/.exec(img.getAttribute('src') ?? '')?.[1];
      if (!name) continue;
      const r = img.getBoundingClientRect();
      const col = Math.round((r.left + r.width / 2 - box.x - cell / 2) / cell);
      const row = 9 - Math.round((r.top + r.height / 2 - box.y - cell / 2) / cell);
      out.push(`${name}@${col},${row}`);
    }
    return out.sort();
  }, box);
}

test('an arrow dragged on the play board and a marked square stay until a move is played', async () => {
  const { home } = seedProfile('corvessa-sketch-');
  // Both sides are the user's, so the moves do not wait for the engine.
  writeFileSync(
    join(home, '.local', 'share', 'app.corvessa.desktop', 'kv', 'play-preferences.json'),
    JSON.stringify({ state: { preferences: { engineSides: { red: false, black: false }, depth: 5, coach: false } }, version: 8 }),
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
        return !!hint && hint.getAttribute('aria-disabled') !== 'true' && !document.querySelector('[data-testid="engine.bootBanner"]');
      },
      null,
      'the game to be ready',
      60000,
    );
    const start = await pieces(page);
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
    await waitUntil(page, () => document.querySelectorAll('[data-testid="board-sketches"] div[dir="auto"]').length === 2, null, 'the second arrow');
    assert.deepEqual(await page.evaluate(sketchBadges), ['1', '2']);
    // A click on an empty square that no piece can go to marks it.
    await click(page, 'e8');
    await waitUntil(page, markCount, null, 'the marked square');
    assert.equal(await page.evaluate(markCount), 1);
    // Drawing moved no piece.
    assert.deepEqual(await pieces(page), start);
    await page.screenshot({ path: join(SHOTS, 'play-sketch.png') });

    // The cannon h2-e2 is played by two clicks through the drawing layer.
    await click(page, 'h2');
    await click(page, 'e2');
    await waitUntil(page, () => !document.querySelector('[data-testid="board-sketches"]'), null, 'the arrows to go with the move');
    assert.equal(await page.evaluate(markCount), 0);
    const after = await pieces(page);
    assert.ok(after.includes('red_cannon@4,2') && !after.includes('red_cannon@7,2'), `the cannon moved: ${after}`);
    await page.screenshot({ path: join(SHOTS, 'play-sketch-after-move.png') });
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});
