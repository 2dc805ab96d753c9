import test from 'node:test';
import assert from 'node:assert/strict';

import { boardFromFen } from '../xiangqi';
import {
  MATE_CP,
  buildPvSteps,
  classifyCpLoss,
  coachBeforeFromInfo,
  cpLoss,
  evalRedCp,
  parsePvUciMoves,
  scoreForRedPerspective,
  shouldAlertCoach,
} from './evalScale';

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
const info = (o: Partial<{ depth: number; scoreCp: number; mate: number; pv: string }>) => ({
  depth: o.depth ?? null,
  scoreCp: o.scoreCp ?? null,
  mate: o.mate ?? null,
  pv: o.pv ?? null,
});

test('evalRedCp puts scores and mates on one line from red’s view', () => {
  const cases: [ReturnType<typeof info>, 'red' | 'black', number | null][] = [
    [info({ scoreCp: 50 }), 'red', 50],
    [info({ scoreCp: 50 }), 'black', -50],
    [info({ mate: 3 }), 'red', 29997],
    [info({ mate: 3 }), 'black', -29997],
    [info({ mate: 1 }), 'red', 29999],
    [info({ mate: -1 }), 'red', -29999],
    [info({ mate: -2 }), 'black', 29998],
    // "mate 0": the side to move is mated.
    [info({ mate: 0 }), 'red', -MATE_CP],
    [info({ mate: 0 }), 'black', MATE_CP],
    [info({ mate: 2, scoreCp: 10 }), 'red', 29998],
    [info({}), 'red', null],
  ];
  for (const [i, side, want] of cases) assert.equal(evalRedCp(i, side), want, JSON.stringify({ i, side }));
  assert.deepEqual(scoreForRedPerspective(info({ mate: 4 }), 'black'), { cp: null, mate: -4 });
  assert.deepEqual(scoreForRedPerspective(info({ scoreCp: -7 }), 'black'), { cp: 7, mate: null });
});

test('cpLoss is the drop from the mover’s view, never negative', () => {
  const cases: [number, number, 'red' | 'black', number][] = [
    [100, -150, 'red', 250],
    [100, -150, 'black', 0],
    [-100, 150, 'black', 250],
    [0, 0, 'red', 0],
  ];
  for (const [b, a, m, want] of cases) assert.equal(cpLoss(b, a, m), want);
});

test('classifyCpLoss grades at its borders', () => {
  const cases: [number, string][] = [
    [0, 'best'],
    [29, 'best'],
    [30, 'good'],
    [89, 'good'],
    [90, 'inaccuracy'],
    [199, 'inaccuracy'],
    [200, 'mistake'],
    [499, 'mistake'],
    [500, 'blunder'],
    [60000, 'blunder'],
  ];
  for (const [loss, q] of cases) assert.equal(classifyCpLoss(loss), q, String(loss));
  assert.deepEqual((['best', 'good', 'inaccuracy', 'mistake', 'blunder'] as const).map(shouldAlertCoach), [
    false,
    false,
    false,
    true,
    true,
  ]);
});

test('coachBeforeFromInfo needs depth and a score, prefers the given bestmove', () => {
  assert.equal(coachBeforeFromInfo(info({ depth: 5, scoreCp: 20, pv: 'h2e2' }), 'red'), null);
  assert.deepEqual(coachBeforeFromInfo(info({ depth: 6, scoreCp: 20, pv: ' h2e2 h9g7' }), 'red'), {
    evalRedBefore: 20,
    bestUci: 'h2e2',
  });
  assert.deepEqual(coachBeforeFromInfo(info({ depth: 6, scoreCp: 20, pv: 'h2e2' }), 'red', { bestmoveUci: 'b2e2' }), {
    evalRedBefore: 20,
    bestUci: 'b2e2',
  });
  assert.deepEqual(coachBeforeFromInfo(info({ depth: 6, scoreCp: 20, pv: 'h2e2' }), 'red', { bestmoveUci: '(none)' }), {
    evalRedBefore: 20,
    bestUci: 'h2e2',
  });
  assert.equal(coachBeforeFromInfo(info({ depth: 9, pv: 'h2e2' }), 'red'), null);
  assert.equal(coachBeforeFromInfo(info({ depth: 9, scoreCp: 1 }), 'red'), null);
  assert.equal(
    coachBeforeFromInfo(info({ depth: 3, scoreCp: 1, pv: 'a0a1' }), 'red', { minDepth: 2 })?.bestUci,
    'a0a1',
  );
});

test('parsePvUciMoves keeps move-sized tokens', () => {
  assert.deepEqual(parsePvUciMoves('  h2e2\th9g7  xx b0c2 '), ['h2e2', 'h9g7', 'b0c2']);
  assert.deepEqual(parsePvUciMoves(''), []);
  assert.deepEqual(parsePvUciMoves(null), []);
});

test('buildPvSteps plays the line and stops at the first bad token', () => {
  const board = boardFromFen(START);
  const cases: [string, string[]][] = [
    ['h2e2 h9g7 xx b0c2', ['h2e2', 'h9g7', 'b0c2']],
    ['h2e2 h9g7 b0c2', ['h2e2', 'h9g7', 'b0c2']],
    ['h2e2 zz99 b9c7', ['h2e2']],
    // the first move belongs to black
    ['h9g7 h2e2', []],
    // the chariot cannot jump its own pawn
    ['a0a5 h2e2', []],
    ['h2e2 h2e2', ['h2e2']],
  ];
  for (const [pv, want] of cases) {
    const steps = buildPvSteps(board, 'red', pv);
    assert.deepEqual(
      steps.map((s) => s.uci),
      want,
      pv,
    );
    steps.forEach((s, i) => assert.equal(s.index, i + 1));
  }
  const [first, second] = buildPvSteps(board, 'red', 'h2e2 h9g7');
  assert.equal(first.move.side, 'red');
  assert.equal(first.move.piece.type, 'P');
  assert.equal(typeof first.notation, 'string');
  assert.ok(first.notation.length > 0);
  assert.equal(second.move.side, 'black');
  // the caller's board is untouched
  assert.deepEqual(board, boardFromFen(START));
});
