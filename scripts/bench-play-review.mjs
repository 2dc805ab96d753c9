// Benchmark of play and review on the real application with the
// fairy-stockfish stand-in (build first: bash scripts/build.sh):
//   - the game review's time per analysed position at depth 12;
//   - the page's frame time while the engine searches a move.
// Prints figures; asserts nothing.
//   node scripts/bench-play-review.mjs
import { closeSync, ftruncateSync, mkdirSync, mkdtempSync, openSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchApp } from '../tests/e2e/app.mjs';

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
// A quiet opening of 20 plies.
const MOVES =
  'h2e2 h9g7 h0g2 i9h9 i0h0 b9c7 b0c2 a9b9 a0b0 c6c5 c3c4 b7b3 g3g4 h7h3 b0b3 h3b3 h0h6 g6g5 h6g6 b3b0'.split(' ');

const home = mkdtempSync(join(tmpdir(), 'corvessa-bench-'));
const data = join(home, '.local', 'share', 'app.corvessa.desktop');
mkdirSync(join(data, 'kv'), { recursive: true });
mkdirSync(join(data, 'pikafish'), { recursive: true });
const fd = openSync(join(data, 'pikafish', 'pikafish.nnue'), 'w');
ftruncateSync(fd, 53212941);
closeSync(fd);
writeFileSync(
  join(data, 'kv', 'locale-preference.json'),
  JSON.stringify({ state: { preference: 'en', hasChosenLocale: true, hasSeenAppIntro: true }, version: 2 }),
);
const game = {
  id: `1-${MOVES.length}`,
  ts: 1,
  startFen: START,
  uciMoves: MOVES,
  outcome: 'draw',
  humanSide: 'red',
  depth: 10,
  rated: false,
  eloBefore: 1200,
  eloAfter: 1200,
};
writeFileSync(
  join(data, 'kv', 'play-history.json'),
  JSON.stringify({ state: { games: [game], playerElo: 1200 }, version: 0 }),
);
writeFileSync(
  join(data, 'kv', 'play-preferences.json'),
  JSON.stringify({
    state: { preferences: { engineSides: { red: true, black: false }, depth: 18, coach: false } },
    version: 8,
  }),
);

const app = await launchApp({ home });
try {
  const { page } = app;
  await page.goto(`corvessa://app/game-review?id=${game.id}`);
  await page.getByText(/Analyzing… \d+\//).waitFor({ timeout: 60000 });
  const t0 = Date.now();
  await page.locator('[data-testid="aso.game-review.done"]').waitFor({ state: 'attached', timeout: 300000 });
  const reviewMs = Date.now() - t0;
  const positions = MOVES.length + 1;
  console.log(
    `review: ${positions} positions at depth 12 in ${reviewMs} ms, ${(reviewMs / positions).toFixed(1)} ms per position`,
  );
} finally {
  await app.close();
}

// A page load takes the engine afresh, so the play measurement gets its own
// launch of the application.
const app2 = await launchApp({ home });
try {
  const { page } = app2;
  // The engine plays red at depth 18: measure frames while it thinks.
  await page.goto('corvessa://app/play');
  await page.locator('[data-testid="aso.board"]').waitFor({ timeout: 30000 });
  await page.getByText('Thinking…').waitFor({ timeout: 60000 });
  const frames = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const deltas = [];
        let last = performance.now();
        const end = last + 3000;
        const tick = (now) => {
          deltas.push(now - last);
          last = now;
          if (now < end) requestAnimationFrame(tick);
          else resolve(deltas);
        };
        requestAnimationFrame(tick);
      }),
  );
  frames.sort((a, b) => a - b);
  const pct = (p) => frames[Math.min(frames.length - 1, Math.floor((p / 100) * frames.length))].toFixed(1);
  console.log(
    `frames while the engine searches: ${frames.length} in 3 s, median ${pct(50)} ms, p95 ${pct(95)} ms, max ${frames[frames.length - 1].toFixed(1)} ms`,
  );
} finally {
  await app2.close();
  rmSync(home, { recursive: true, force: true });
}
