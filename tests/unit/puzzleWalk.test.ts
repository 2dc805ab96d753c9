// Following a placement's winning line down to the mate length a chapter asks
// for, against the real engine.
import assert from 'node:assert/strict';
import test from 'node:test';

import { Engine } from '../../tools/content-gen/engine';
import { walkToMate } from '../../tools/content-gen/puzzles';
import { boardFromFen } from '../../web/xiangqi/board';
import { boardToFen } from '../../web/xiangqi/fen';

// Red mates in 7 (rook and elephant against two elephants).
const MATE_IN_7 = '9/4a4/b3k4/5R3/2b6/2B6/9/3K5/9/5A3 w - - 0 1';
// Bare kings and one advisor each: no mate at all.
const NO_MATE = '3ak4/9/9/9/9/9/9/9/4A4/4K4 w - - 0 1';

test('a placement is walked down its winning line to exactly the asked length, or refused', async () => {
  const engine = await Engine.start();
  try {
    const cases: { fen: string; n: number; walks: boolean }[] = [
      { fen: MATE_IN_7, n: 7, walks: true },
      { fen: MATE_IN_7, n: 4, walks: true },
      { fen: MATE_IN_7, n: 8, walks: false },
      { fen: NO_MATE, n: 3, walks: false },
    ];
    for (const { fen, n, walks } of cases) {
      const start = boardFromFen(fen);
      const out = await walkToMate(engine, start, 'red', n);
      assert.equal(out !== null, walks, `${fen} to mate in ${n}`);
      if (!out) continue;
      const after = boardToFen(out, 'red');
      if (n === 7) assert.equal(after, fen, 'a mate of the asked length is the placement itself');
      else assert.notEqual(after, fen);
      const r = await engine.search(after, Math.min(30, 2 * n + 10), 1);
      assert.equal(r.lines[0]?.mate, n, `${after} is a mate in ${n}`);
    }
  } finally {
    await engine.stop();
  }
});
