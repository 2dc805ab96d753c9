// Screens that must hold still: the play and review boards stay where they
// are while status messages come and go, the review puts its move list
// beside the board on a wide window, and its labels keep apart on the
// smallest one. Screenshots of each case go to build/screenshots.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { byId, hintReady, waitUntil } from './page.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = process.env.CORVESSA_SHOTS || join(ROOT, 'build', 'screenshots');
const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
const MOVES = ['h2e2', 'h9g7', 'h0g2', 'i9h9', 'i0h0', 'b9c7'];

function reviewProfile() {
  const { home, kv } = seedProfile('corvessa-layout-');
  const game = {
    id: 'g1',
    ts: 1700000000000,
    startFen: START,
    uciMoves: MOVES,
    outcome: 'draw',
    humanSide: 'red',
    depth: 5,
    rated: false,
    eloBefore: 1200,
    eloAfter: 1200,
  };
  writeFileSync(
    join(kv, 'play-history.json'),
    JSON.stringify({ state: { games: [game], playerElo: 1200 }, version: 0 }),
  );
  return home;
}

const boxOf = (page, id) => byId(page, id).boundingBox();

test('review: the board holds still while the analysis ends, labels keep apart, wide windows put the moves beside the board', async () => {
  const home = reviewProfile();
  const app = await launchApp({ home });
  try {
    const { page } = app;
    mkdirSync(SHOTS, { recursive: true });
    await page.setViewportSize({ width: 800, height: 600 });
    await page.goto('corvessa://app/game-review?id=g1');
    await byId(page, 'review.analyzing').waitFor({ timeout: 60000 });
    const analysing = await boxOf(page, 'aso.board');
    await byId(page, 'aso.game-review.done').waitFor({ state: 'attached', timeout: 120000 });
    assert.equal(await byId(page, 'review.analyzing').count(), 0);
    assert.deepEqual(await boxOf(page, 'aso.board'), analysing, 'the board stays put when "Analyzing…" goes');
    // The page keeps room for its scroll bar, so content never shifts sideways when the bar comes.
    const gutter = await page.evaluate(() => {
      let el = document.querySelector('[data-testid="aso.board"]');
      while (el && !/(auto|scroll)/.test(getComputedStyle(el).overflowY)) el = el.parentElement;
      return el ? getComputedStyle(el).scrollbarGutter : null;
    });
    assert.equal(gutter, 'stable');
    // The chart's legend: side names and the hint apart, on the smallest window.
    const [red, hint, black] = await Promise.all(
      ['red', 'hint', 'black'].map((k) => boxOf(page, `eval-chart.legend.${k}`)),
    );
    assert.ok(red.x + red.width + 4 <= hint.x, `"Red" ends at ${red.x + red.width}, the hint starts at ${hint.x}`);
    assert.ok(
      hint.x + hint.width + 4 <= black.x,
      `the hint ends at ${hint.x + hint.width}, "Black" starts at ${black.x}`,
    );
    await page.screenshot({ path: join(SHOTS, 'review-800x600.png') });

    // From 900 px across the move list sits beside the board, in view.
    for (const [width, height] of [
      [900, 700],
      [1400, 900],
    ]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(300);
      const board = await boxOf(page, 'aso.board');
      const moves = await boxOf(page, 'aso.move-list');
      assert.ok(
        moves.x >= board.x + board.width,
        `at ${width} px the move list starts at ${moves.x}, the board ends at ${board.x + board.width}`,
      );
      assert.ok(moves.y + moves.height <= height, `at ${width}×${height} the move list is in view`);
      const forward = await boxOf(page, 'review.forward');
      assert.ok(forward.y + forward.height <= height, `at ${width}×${height} the board and its controls are in view`);
    }
    await page.screenshot({ path: join(SHOTS, 'review-1400x900.png') });
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});

test('play: the engine network banner does not push the board down', async () => {
  const boards = {};
  for (const withNetwork of [true, false]) {
    const { home } = seedProfile('corvessa-layout-');
    const data = join(home, '.local', 'share', 'app.corvessa.desktop');
    writeFileSync(
      join(data, 'kv', 'play-preferences.json'),
      JSON.stringify({
        state: { preferences: { engineSides: { red: false, black: true }, depth: 5, coach: false } },
        version: 8,
      }),
    );
    // Without the network file the engine cannot start: its banner stays up.
    if (!withNetwork) unlinkSync(join(data, 'pikafish', 'pikafish.nnue'));
    const app = await launchApp({ home });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1100, height: 800 });
      await page.goto('corvessa://app/play');
      await byId(page, 'aso.board').waitFor({ timeout: 30000 });
      if (withNetwork) await waitUntil(page, hintReady, null, 'the engine to be ready', 60000);
      else await byId(page, 'engine.bootBanner').waitFor({ timeout: 30000 });
      boards[withNetwork] = await boxOf(page, 'aso.board');
      if (!withNetwork) await page.screenshot({ path: join(SHOTS, 'play-network-banner.png') });
    } finally {
      await app.close();
      rmSync(home, { recursive: true, force: true });
    }
  }
  assert.deepEqual(boards[false], boards[true]);
});
