import test from 'node:test';
import assert from 'node:assert/strict';
import { bestHintUci, hintScoreValue, orderHintPvs, selectHintPvs, type HintPv } from './hints';

const pv = (uci: string, scoreCp: number | null, mate: number | null = null): HintPv => ({ uci, scoreCp, mate });

test('hint score values fold mates beyond every cp score', () => {
  const cases: [HintPv, number][] = [
    [pv('a', 35), 35],
    [pv('a', null), 0],
    [pv('a', null, 3), 999_997],
    [pv('a', null, -2), -999_998],
    [pv('a', null, 0), -1_000_000],
    [pv('a', 50, 1), 999_999],
  ];
  for (const [input, value] of cases) assert.equal(hintScoreValue(input), value, JSON.stringify(input));
});

test('hints are ordered by line number, with the bestmove as fallback', () => {
  const table = new Map([
    [3, pv('c3c4', -70)],
    [1, pv('h2e2', 40)],
    [2, pv('b0c2', -20)],
  ]);
  assert.deepEqual(
    orderHintPvs(table).map((p) => p.uci),
    ['h2e2', 'b0c2', 'c3c4'],
  );
  assert.deepEqual(orderHintPvs(new Map(), 'h2e2'), [pv('h2e2', null)]);
  assert.deepEqual(orderHintPvs(new Map()), []);
  assert.equal(bestHintUci(table, 'zzzz'), 'h2e2');
  assert.equal(bestHintUci(new Map(), 'g3g4'), 'g3g4');
  assert.equal(bestHintUci(new Map()), null);
});

test('selection window: near-best lines only, each move once', () => {
  const lines = [pv('h2e2', 40), pv('b0c2', -20), pv('c3c4', -70)];
  const cases: [HintPv[], number, string[]][] = [
    [lines, 90, ['h2e2', 'b0c2']],
    [lines, Infinity, ['h2e2', 'b0c2', 'c3c4']],
    [[pv('h2e2', 40), pv('h2e2', 35)], 90, ['h2e2']],
    // The first line stays even when a later one scores better.
    [[pv('a0a1', -500), pv('b0c2', 100)], 90, ['a0a1', 'b0c2']],
    [[pv('a0a1', null, 2), pv('b0c2', 900)], 90, ['a0a1']],
    [[], 90, []],
  ];
  for (const [input, window, expected] of cases) {
    assert.deepEqual(
      selectHintPvs(input, window).map((p) => p.uci),
      expected,
      JSON.stringify(input),
    );
  }
});
