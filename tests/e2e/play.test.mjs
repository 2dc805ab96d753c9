// Play against the engine on the real application: a game at the easiest
// level against the fairy-stockfish stand-in with a hint, a game finished by
// a scripted engine that lands in the history with its Elo change, a restart
// that keeps it, and its review with the analysis and the chart.
import test from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { seedProfile } from './profile.mjs';
import {
  byId,
  clickSquare,
  drawnPieces,
  hintBusySeen,
  hintReady,
  playAndAwaitReply,
  waitUntil,
  watchHintBusy,
} from './page.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = process.env.CORVESSA_SHOTS || join(ROOT, 'build', 'screenshots');
const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';

// The same program in a folder of its own, with the scripted engine beside it.
function fakeEngineBin(rules) {
  const dir = mkdtempSync(join(tmpdir(), 'corvessa-fake-'));
  copyFileSync(join(ROOT, 'build', 'corvessa'), join(dir, 'corvessa'));
  symlinkSync(join(ROOT, 'tools', 'fake-engine', 'fake-pikafish'), join(dir, 'pikafish'));
  // The program finds the ONNX Runtime library beside itself.
  symlinkSync(join(ROOT, 'build', 'libonnxruntime.so.1'), join(dir, 'libonnxruntime.so.1'));
  writeFileSync(join(dir, 'fake-engine.json'), JSON.stringify({ rules }));
  return dir;
}

async function harness(bin) {
  if (bin) process.env.CORVESSA_BIN = bin;
  else delete process.env.CORVESSA_BIN;
  // A fresh module instance reads CORVESSA_BIN again.
  return import(`./app.mjs?bin=${encodeURIComponent(bin ?? 'default')}`);
}

async function openRoute(page, path) {
  await page.goto(`corvessa://app${path}`);
}

async function playMove(page, uci) {
  await clickSquare(page, uci.slice(0, 2));
  await clickSquare(page, uci.slice(2, 4));
}

async function startEasyGame(page) {
  await openRoute(page, '/play');
  await byId(page, 'aso.play.setup').waitFor({ timeout: 30000 });
  await byId(page, 'play.level.Easy').click();
  await byId(page, 'aso.play.start').click();
  await byId(page, 'aso.board').waitFor();
  // Ready once the engine has started and a hint may be asked.
  await waitUntil(page, hintReady, null, 'the engine to be ready', 60000);
}

test('a game at the easiest level against the engine, with a hint', async () => {
  const { launchApp } = await harness(null);
  const { home } = seedProfile('corvessa-play-');
  const app = await launchApp({ home });
  try {
    const { page } = app;
    mkdirSync(SHOTS, { recursive: true });
    await startEasyGame(page);
    for (const move of ['h2e2', 'b0c2']) {
      const before = await drawnPieces(page);
      // The engine thinks at least 1.5 s, the hint waiting, then replies:
      // exactly one black piece moves (perhaps capturing).
      await watchHintBusy(page);
      await playAndAwaitReply(page, move);
      await waitUntil(page, hintReady, null, `the reply to ${move}`);
      assert.ok(await hintBusySeen(page), `the engine thinking after ${move}`);
      const after = await drawnPieces(page);
      const black = (labels) => labels.filter((l) => l.startsWith('black_'));
      const moved = black(after).filter((l) => !black(before).includes(l));
      assert.equal(moved.length, 1, `one black piece moved after ${move}: ${moved}`);
    }
    await byId(page, 'play.hint').click();
    await waitUntil(
      page,
      () => document.querySelector('[data-testid="play.hint"]')?.getAttribute('aria-label') === 'Clear hint',
      null,
      'the hint',
    );
    await page.screenshot({ path: join(SHOTS, 'play-hint.png') });
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});

test('a finished game is in the history with its Elo change, survives a restart and opens its review', async () => {
  // The scripted engine answers each position of a knight shuffle, so the
  // start position comes back a third time after its last move: a draw.
  const line = (moves, reply) => ({
    match: `position fen ${START} moves ${moves}`,
    out: [`info depth 5 multipv 1 score cp 0 pv ${reply}`, `bestmove ${reply}`],
  });
  const rules = [
    line('b0c2 b9c7 c2b0 c7b9 b0c2 b9c7 c2b0', 'c7b9'),
    line('b0c2 b9c7 c2b0 c7b9 b0c2', 'b9c7'),
    line('b0c2 b9c7 c2b0', 'c7b9'),
    line('b0c2', 'b9c7'),
    { match: 'go', out: [] },
  ];
  const fakeDir = fakeEngineBin(rules);
  const { home } = seedProfile('corvessa-play-');
  try {
    let { launchApp } = await harness(join(fakeDir, 'corvessa'));
    let app = await launchApp({ home });
    try {
      const { page } = app;
      await startEasyGame(page);
      for (const move of ['b0c2', 'c2b0', 'b0c2', 'c2b0']) {
        await watchHintBusy(page);
        await playAndAwaitReply(page, move);
        assert.ok(await hintBusySeen(page), `the engine thinking after ${move}`);
        await waitUntil(
          page,
          () =>
            document.querySelector('[data-testid="play.hint"]')?.getAttribute('aria-disabled') !== 'true' ||
            document.body.innerText.includes('threefold repetition'),
          null,
          `the reply to ${move}`,
        );
      }
      await page.getByText('Draw — threefold repetition').waitFor({ timeout: 10000 });
      await openRoute(page, '/history');
      await byId(page, 'aso.history.row').waitFor();
      const label = await byId(page, 'aso.history.row').getAttribute('aria-label');
      assert.equal(label, 'Draw, Novice, 4 moves, −8');
      assert.equal((await byId(page, 'history.elo').innerText()).trim(), '1192');
    } finally {
      await app.close();
    }

    ({ launchApp } = await harness(null));
    app = await launchApp({ home });
    try {
      const { page } = app;
      await openRoute(page, '/history');
      await byId(page, 'aso.history.row').waitFor({ timeout: 30000 });
      assert.equal(await byId(page, 'aso.history.row').getAttribute('aria-label'), 'Draw, Novice, 4 moves, −8');
      await page.screenshot({ path: join(SHOTS, 'history.png') });
      await byId(page, 'aso.history.row').click();
      await byId(page, 'aso.screen.game-review').waitFor();
      await page.getByText(/Analyzing… \d+\/9/).waitFor({ timeout: 60000 });
      await byId(page, 'aso.game-review.done').waitFor({ state: 'attached', timeout: 120000 });
      const path = await byId(page, 'eval-chart-line').getAttribute('d');
      assert.match(path ?? '', /^M [\d.]+ [\d.]+( L [\d.]+ [\d.]+){8}$/, 'the chart draws all nine positions');
      await byId(page, 'review.forward').click();
      await page.screenshot({ path: join(SHOTS, 'review.png') });
    } finally {
      await app.close();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
    rmSync(fakeDir, { recursive: true, force: true });
  }
});

test('stepping through a review keeps the chart and the move list in place when a move has a better line', async () => {
  // The scripted engine agrees with the first two moves and prefers the horse to the pawn's step.
  const line = (moves, pv, cp) => ({
    match: `position fen ${START}${moves ? ` moves ${moves}` : ''}`,
    out: [`info depth 12 multipv 1 score cp ${cp} pv ${pv}`, `bestmove ${pv.split(' ')[0]}`],
  });
  const fakeDir = fakeEngineBin([
    line('h2e2 h9g7 a3a4', 'b9c7', -120),
    line('h2e2 h9g7', 'h0g2 b9c7', 20),
    line('h2e2', 'h9g7', 20),
    line('', 'h2e2', 20),
    { match: 'go', out: [] },
  ]);
  const { home } = seedProfile('corvessa-play-');
  const { launchApp } = await harness(join(fakeDir, 'corvessa'));
  const app = await launchApp({ home });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1280, height: 800 });
    await openRoute(page, `/game-review?fen=${encodeURIComponent(START)}&moves=h2e2%20h9g7%20a3a4`);
    await byId(page, 'aso.game-review.done').waitFor({ state: 'attached', timeout: 60000 });
    await byId(page, 'review.forward').click();
    await byId(page, 'review.forward').click();
    await page.getByText('2/3', { exact: true }).waitFor();
    assert.equal(await byId(page, 'review.better').count(), 0, 'the second move is the engine’s own');
    const chart = await byId(page, 'eval-chart').boundingBox();
    await byId(page, 'review.forward').click();
    await byId(page, 'review.better').waitFor();
    assert.deepEqual(await byId(page, 'eval-chart').boundingBox(), chart);
    await page.screenshot({ path: join(SHOTS, 'review-better.png') });
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
    rmSync(fakeDir, { recursive: true, force: true });
  }
});

test('the coach pauses after a mistake and shows the better move', async () => {
  // The coach's searches get their values from the scripted engine: +0.3
  // before the move, −4.0 for red after b0c2.
  const fakeDir = fakeEngineBin([
    { match: `position fen ${START} moves b0c2`, out: ['info depth 12 multipv 1 score cp 400 pv h9g7'] },
    { match: `position fen ${START}`, out: ['info depth 12 multipv 1 score cp 30 pv h2e2'] },
    { match: 'go', out: ['bestmove h2e2'] },
  ]);
  const { home } = seedProfile('corvessa-play-');
  writeFileSync(
    join(home, '.local', 'share', 'app.corvessa.desktop', 'kv', 'play-preferences.json'),
    JSON.stringify({
      state: { preferences: { engineSides: { red: false, black: true }, depth: 5, coach: true } },
      version: 8,
    }),
  );
  const { launchApp } = await harness(join(fakeDir, 'corvessa'));
  const app = await launchApp({ home });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1280, height: 800 });
    await openRoute(page, '/play');
    await byId(page, 'aso.board').waitFor({ timeout: 30000 });
    await waitUntil(page, hintReady, null, 'the engine to be ready', 60000);
    const boardBefore = await byId(page, 'aso.board').boundingBox();
    const controlsBefore = await byId(page, 'play.hint').boundingBox();
    await playMove(page, 'b0c2');
    await byId(page, 'play.coach-banner').getByText('Mistake · -4.3').waitFor({ timeout: 15000 });
    // The coach's word takes the room kept for it: the board neither moves nor shrinks, and the controls
    // under it stay where they were.
    assert.deepEqual(await byId(page, 'aso.board').boundingBox(), boardBefore);
    assert.deepEqual(await byId(page, 'play.hint').boundingBox(), controlsBefore);
    assert.match(await byId(page, 'play.coach-banner').innerText(), /Better was C2-5/);
    await page.screenshot({ path: join(SHOTS, 'play-coach.png') });
    await byId(page, 'play.coach-banner').getByText('Show better move').click();
    // The move is taken back and the better move is offered as a hint.
    await waitUntil(
      page,
      () => document.querySelector('[data-testid="play.hint"]')?.getAttribute('aria-label') === 'Clear hint',
      null,
      'the better move as a hint',
    );
    assert.equal(await byId(page, 'play.coach-banner').count(), 0);

    // A small window: the coach goes beside the board, which stays large, and
    // the engine's side buttons stay in sight.
    await page.setViewportSize({ width: 800, height: 600 });
    await byId(page, 'play.coach-beside').waitFor();
    const small = await byId(page, 'aso.board').boundingBox();
    assert.ok(small.width >= 380, `board ${small.width} px wide`);
    for (const side of ['red', 'black']) {
      const box = await byId(page, `play.engine-side.${side}`).boundingBox();
      assert.ok(box && box.y + box.height <= 600 && box.x + box.width <= 800, `${side} side button out of sight`);
    }
    await page.screenshot({ path: join(SHOTS, 'play-coach-800x600.png') });
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
    rmSync(fakeDir, { recursive: true, force: true });
  }
});
