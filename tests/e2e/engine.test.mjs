// The engine end to end on the real application: the network file comes
// from the project's local content origin with progress, the engine (the
// fairy-stockfish wrapper beside the program) starts from the page, and a
// search answers a legal move. The page must have been built against this
// origin (scripts/test.sh does so).
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchApp } from './app.mjs';
import { NNUE_SIZE } from './profile.mjs';
import { startContentOrigin } from '../../tools/content-origin/origin.mjs';
import * as xiangqiModule from '../../web/xiangqi/index.ts';
import { byId, waitUntil } from './page.mjs';

// The rules core is TypeScript loaded through tsx, which may hand it over as a CommonJS default.
const { boardFromFen, isMoveLegal, parseUciMove } = xiangqiModule.boardFromFen ? xiangqiModule : xiangqiModule.default;

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = process.env.CORVESSA_SHOTS || join(ROOT, 'build', 'screenshots');
const NNUE_PATH = '/pikafish/desktop/pikafish.nnue';
const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
const ORIGIN_PORT = Number(new URL(process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443').port || 443);

/** Collects the host's engine events inside the page. */
async function recordEngineEvents(page) {
  await page.evaluate(() => {
    const w = window;
    w.__engineEvents = [];
    for (const name of ['pikafish:nnue-progress', 'pikafish:output', 'pikafish:error']) {
      w.__CORVESSA_IPC__.listen(name, (e) => w.__engineEvents.push({ name, payload: e.payload }));
    }
  });
}

const engineEvents = (page, name) =>
  page.evaluate((n) => window.__engineEvents.filter((e) => e.name === n).map((e) => e.payload), name);

async function openPlay(page) {
  await page.goto('corvessa://app/play');
  // A first visit asks for the level; later ones go straight to the board.
  await page.locator('[data-testid="aso.play.setup"], [data-testid="aso.board"]').first().waitFor({ timeout: 30000 });
  if (await page.locator('[data-testid="aso.play.setup"]').count()) {
    await byId(page, 'play.level.Easy').click();
    await byId(page, 'aso.play.start').click();
  }
  await byId(page, 'aso.board').waitFor();
}

async function waitForEngineReady(page) {
  // Ready: a hint may be asked, and the banner has nothing left to say.
  await waitUntil(
    page,
    () => {
      const hint = document.querySelector('[data-testid="play.hint"]');
      return !!hint && hint.getAttribute('aria-disabled') !== 'true';
    },
    null,
    'the engine to be ready',
    120000,
  );
  assert.equal(await page.locator('[data-testid="engine.bootBanner"]').count(), 0);
}

test('the network file downloads once with progress, the engine starts and plays a legal move', async () => {
  // Served slowly, so that the download is still under way when the play screen opens.
  const origin = await startContentOrigin({ port: ORIGIN_PORT, slow: true });
  const home = mkdtempSync(join(tmpdir(), 'corvessa-engine-'));
  const env = { CORVESSA_CA_FILE: origin.caFile };
  const nnueFile = join(home, '.local', 'share', 'app.corvessa.desktop', 'pikafish', 'pikafish.nnue');
  try {
    // First launch: the language choice and the introduction come first;
    // the download begins with the main screens.
    let app = await launchApp({ home, env });
    try {
      const { page } = app;
      await byId(page, 'language.en').waitFor({ timeout: 30000 });
      await recordEngineEvents(page);
      await byId(page, 'language.en').click();
      await byId(page, 'language.continue').click();
      await byId(page, 'intro.skip').click();
      // The download has begun with the main screens and reports as it goes.
      await waitUntil(
        page,
        () => window.__engineEvents.filter((e) => e.name === 'pikafish:nnue-progress').length > 1,
        null,
        'two progress events',
        60000,
      );
      const progress = await engineEvents(page, 'pikafish:nnue-progress');
      assert.ok(progress.length > 1, `progress events: ${progress.length}`);
      progress.forEach((p, i) => {
        assert.equal(p.total, NNUE_SIZE);
        if (i > 0) assert.ok(p.bytesWritten - progress[i - 1].bytesWritten >= 262144, `step ${i}`);
      });

      // The play screen waits for the same download; its banner counts up,
      // then the engine starts and the banner goes.
      await openPlay(page);
      await waitUntil(
        page,
        () =>
          /^Downloading Pikafish neural network… \d+%$/.test(
            document.querySelector('[data-testid="engine.bootBanner.progress"]')?.textContent ?? '',
          ),
        null,
        'the download banner',
        60000,
      );
      mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: join(SHOTS, 'engine-download.png') });
      await waitForEngineReady(page);
      assert.equal(statSync(nnueFile).size, NNUE_SIZE);
      assert.ok(!existsSync(`${nnueFile}.partial`));
      assert.deepEqual(
        (await origin.requests()).map((r) => r.path),
        [NNUE_PATH],
      );
      mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: join(SHOTS, 'engine-ready.png') });
    } finally {
      await app.close();
    }

    // Second launch: the file is complete, nothing is fetched.
    const before = (await origin.requests()).length;
    app = await launchApp({ home, env });
    try {
      const { page } = app;
      await openPlay(page);
      await waitForEngineReady(page);
      // A reload starts the page over without the play screen's clean-up:
      // the host releases the engine the old document took, so the new play
      // screen starts its own.
      await page.reload();
      await byId(page, 'aso.board').waitFor({ timeout: 30000 });
      await waitForEngineReady(page);
      // Loading another address does the same: the direct start below finds
      // the slot empty.
      await page.goto('corvessa://app/');
      await waitUntil(page, () => typeof window.__CORVESSA_IPC__ === 'object', null, 'the bridge', 60000);
      assert.equal((await origin.requests()).length, before, 'no request on the second launch');

      // A search straight through the host's commands.
      await recordEngineEvents(page);
      const answer = await page.evaluate(async (fen) => {
        const ipc = window.__CORVESSA_IPC__;
        const call = (cmd, args) => ipc.invoke(cmd, JSON.stringify(args ?? {}));
        const lines = () =>
          window.__engineEvents.filter((e) => e.name === 'pikafish:output').map((e) => String(e.payload).trim());
        const until = async (pred) => {
          for (let i = 0; i < 600; i++) {
            const hit = lines().find(pred);
            if (hit) return hit;
            await new Promise((r) => setTimeout(r, 50));
          }
          throw new Error(`no answer; saw ${lines().slice(-5).join(' | ')}`);
        };
        await call('pikafish_start');
        await call('pikafish_send', { line: 'uci' });
        await call('pikafish_send', { line: 'isready' });
        await until((l) => l === 'readyok');
        await call('pikafish_send', { line: `position fen ${fen}` });
        await call('pikafish_send', { line: 'go depth 6' });
        const best = await until((l) => l.startsWith('bestmove '));
        await call('pikafish_stop');
        return best;
      }, START);
      const move = answer.split(/\s+/)[1];
      const parsed = parseUciMove(move);
      assert.ok(parsed, `a move in UCI form: ${answer}`);
      assert.ok(isMoveLegal(boardFromFen(START), parsed.from, parsed.to, 'red').ok, `legal: ${move}`);
    } finally {
      await app.close();
    }
  } finally {
    await origin.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
