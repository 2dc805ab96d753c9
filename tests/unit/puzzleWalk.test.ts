// Following a placement's winning line down to the mate length a chapter asks
// for, against the real engine.
import assert from 'node:assert/strict';
import test from 'node:test';

import { Engine } from '../../tools/content-gen/engine';
import { chapterBand, fromCandidate, mateBand } from '../../tools/content-gen/fill';
import { mainHalves, playUci } from '../../tools/content-gen/lines';
import {
  ENDGAME_WALK_MAX,
  PUZZLE_BOOKS,
  verifyPuzzle,
  walkCandidates,
  walkDepth,
  walkToMate,
  type Puzzle,
} from '../../tools/content-gen/puzzles';
import { getBookIndex } from '../../web/content/bookRegistry';
import { boardFromFen, otherSide, type Board } from '../../web/xiangqi/board';
import { boardToFen } from '../../web/xiangqi/fen';
import { isCheckmated } from '../../web/xiangqi/moves';

// Red mates in 7 (rook and elephant against two elephants).
const MATE_IN_7 = '9/4a4/b3k4/5R3/2b6/2B6/9/3K5/9/5A3 w - - 0 1';
// Bare kings and one advisor each: no mate at all.
const NO_MATE = '3ak4/9/9/9/9/9/9/9/4A4/4K4 w - - 0 1';

const ENDGAME = PUZZLE_BOOKS.find((b) => b.key === 'shi-yong-can-ju-1')!;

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

/** What the library's content check asks of every published puzzle, asked of a fresh one. */
async function assertPublishable(engine: Engine, p: Puzzle, lowest: number, n: number): Promise<void> {
  assert.ok(p.mateIn >= lowest && p.mateIn <= n, `mate in ${p.mateIn} lies in ${lowest}-${n}`);
  const r = await engine.search(p.fen, p.verification.depth, 2);
  assert.equal(r.lines[0]?.mate, p.mateIn, 'the engine finds the mate again at the recorded depth');
  const second = r.lines[1];
  assert.ok(
    !second || second.mate === null || second.mate <= 0 || second.mate > p.mateIn + ENDGAME.slack,
    'no other first move mates within the slack',
  );
  const line = mainHalves(p.plan);
  assert.equal(line.length, 2 * p.mateIn - 1);
  assert.equal(line[0]!.uci, p.verification.firstMove);
  let board: Board = boardFromFen(p.fen);
  for (const h of line) {
    const played = playUci(board, h.side, h.uci);
    assert.ok(played, `${h.uci} is legal`);
    board = played.after;
  }
  assert.ok(isCheckmated(board, otherSide(p.side)), 'the line ends in mate');
}

test('a late chapter takes the next position down the walked line when the one at its length fails', async () => {
  // Red's pawn and horse: the line's mate in 7 has a second first move that
  // mates as fast, the position one move further down holds a unique mate in 6.
  const placement = boardFromFen('3k2b2/8P/5a3/9/6N2/2B6/9/4K4/9/9 w - - 0 1');
  const n = 7;
  const { lowest } = chapterBand(ENDGAME, n);
  assert.equal(lowest, 6);
  const engine = await Engine.start();
  try {
    const walked: Board[] = [];
    for await (const b of walkCandidates(engine, placement, 'red', n, {
      lowest,
      depth: walkDepth(n, 'endgame'),
      above: ENDGAME_WALK_MAX,
    })) {
      walked.push(b);
      if (walked.length === 2) break;
    }
    assert.equal(walked.length, 2);
    const [atN, below] = walked.map((b) => boardToFen(b, 'red'));
    // The position at the asked length is no puzzle, in the band or alone.
    for (const band of [
      { minN: lowest, maxN: n },
      { minN: n, maxN: n },
    ])
      assert.equal(await verifyPuzzle(engine, walked[0]!, 'red', { ...ENDGAME, ...band }, 14, true), null);
    const p = await fromCandidate(engine, ENDGAME, placement, 'red', n, new Set(), new Set());
    assert.ok(p, 'the same line gives a puzzle');
    assert.equal(p.fen, below);
    assert.notEqual(p.fen, atN);
    assert.equal(p.mateIn, 6);
    await assertPublishable(engine, p, lowest, n);
  } finally {
    await engine.stop();
  }
});

test('a walked position is not dropped when the shallow screen sees its mate longer than it is', async () => {
  // A cannon and a rook: a unique mate in 7 that the screening search reports longer.
  const board = boardFromFen('4k4/4a4/9/5C3/9/9/9/3K1n3/2R6/9 w - - 0 1');
  const band = { ...ENDGAME, minN: 6, maxN: 7 };
  const engine = await Engine.start();
  try {
    assert.equal(await verifyPuzzle(engine, board, 'red', band, 14), null, 'a random placement is screened out');
    const p = await verifyPuzzle(engine, board, 'red', band, 14, true);
    assert.ok(p, 'the measured candidate is verified');
    assert.equal(p.mateIn, 7);
    await assertPublishable(engine, p, 6, 7);
  } finally {
    await engine.stop();
  }
});

test('a walk ends where the engine stops seeing the mate get shorter', async () => {
  // Down this line the search keeps reporting a mate in 7 while the rook
  // chases the king round: followed as reported, the walk would never end.
  const placement = boardFromFen('9/3ka4/8b/6R2/8N/9/9/9/8p/5K3 w - - 0 1');
  const engine = await Engine.start();
  try {
    const seen: string[] = [];
    for await (const b of walkCandidates(engine, placement, 'red', 7, { lowest: 6, above: ENDGAME_WALK_MAX })) {
      seen.push(boardToFen(b, 'red'));
      if (seen.length > 10) break;
    }
    assert.ok(seen.length >= 1 && seen.length <= 2, `${seen.length} candidates, at most one a length`);
  } finally {
    await engine.stop();
  }
});

test('mate lengths grow through every endgame book, the late chapters taking one move less as well', () => {
  for (const plan of PUZZLE_BOOKS.filter((b) => b.kind === 'endgame')) {
    const chapters = getBookIndex(plan.key).groups.length;
    let prev = { lowest: 0, n: 0 };
    for (let c = 0; c < chapters; c++) {
      const band = chapterBand(plan, mateBand(plan, c, chapters));
      assert.ok(band.lowest >= plan.minN && band.n <= plan.maxN, `${plan.key} chapter ${c + 1}`);
      assert.equal(band.lowest, band.n >= 7 ? band.n - 1 : band.n);
      assert.ok(band.lowest >= prev.lowest && band.n >= prev.n, `${plan.key} chapter ${c + 1} is no easier`);
      prev = band;
    }
  }
  // The mating books keep one exact length a chapter.
  for (const plan of PUZZLE_BOOKS.filter((b) => b.kind !== 'endgame'))
    assert.equal(chapterBand(plan, plan.maxN).lowest, plan.maxN);
});
