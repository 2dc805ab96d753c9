// Which candidates a shallow look lets through to the full checks of a puzzle,
// and which mate length each chapter of a book asks for.
import assert from 'node:assert/strict';
import test from 'node:test';

import type { SearchResult } from '../../tools/content-gen/engine';
import { mateBand } from '../../tools/content-gen/fill';
import { PUZZLE_BOOKS, passesGlance } from '../../tools/content-gen/puzzles';
import { boardFromFen } from '../../web/xiangqi/board';

// The rook on f6 checks from e6; f5 is a quiet move.
const BOARD = boardFromFen('9/4a4/b3k4/5R3/2b6/2B6/9/3K5/9/5A3 w - - 0 1');
const book = (key: string, n: number) => ({ ...PUZZLE_BOOKS.find((b) => b.key === key)!, minN: n, maxN: n });
const look = (mate: number | null, cp: number | null, bestmove: string): SearchResult => ({
  bestmove,
  lines: [{ multipv: 1, depth: 8, mate, cp, pv: [bestmove] }],
});

test('a shallow look passes only candidates that can still be a puzzle of the chapter', () => {
  const checks = 'sat-pha:lien-tuong-sat';
  const quiet = 'shi-qing-ya-qu';
  const cases: [string, string, number, SearchResult, number, boolean][] = [
    ['a mate of the asked length', quiet, 3, look(3, null, 'f6f5'), 8, true],
    ['a shorter mate', quiet, 3, look(2, null, 'f6f5'), 8, false],
    ['a longer mate', quiet, 3, look(4, null, 'f6f5'), 8, false],
    ['being mated', quiet, 3, look(-2, null, 'f6f5'), 8, false],
    ['an edge where the look saw past the whole mate', quiet, 3, look(null, 900, 'f6f5'), 8, false],
    ['an edge where the mate lies deeper than the look', quiet, 5, look(null, 900, 'f6f5'), 8, true],
    ['no clear edge', quiet, 5, look(null, 120, 'f6f5'), 8, false],
    ['checks only: a mate starting with a check', checks, 3, look(3, null, 'f6e6'), 8, true],
    ['checks only: a mate starting quietly', checks, 3, look(3, null, 'f6f5'), 8, false],
    ['checks only: an edge, the first move not yet known', checks, 5, look(null, 900, 'f6f5'), 8, true],
    ['no line at all', quiet, 3, { bestmove: null, lines: [] }, 8, false],
  ];
  for (const [what, key, n, glance, depth, passes] of cases)
    assert.equal(passesGlance(glance, BOARD, 'red', book(key, n), depth), passes, what);
});

test('chapter lengths grow through a book, short mates first, and stop at its longest', () => {
  const cases: [string, number, number[]][] = [
    ['shi-qing-ya-qu', 22, [3, 5]],
    ['shi-yong-can-ju-1', 10, [3, 9]],
    ['sat-pha:sha-zhao-da-quan', 28, [2, 3]],
    ['sat-pha:lien-tuong-sat', 10, [2, 4]],
  ];
  for (const [key, chapters, [first, last]] of cases) {
    const plan = PUZZLE_BOOKS.find((b) => b.key === key)!;
    const lengths = Array.from({ length: chapters }, (_, c) => mateBand(plan, c, chapters));
    assert.equal(lengths[0], first, key);
    assert.equal(Math.max(...lengths), last, key);
    assert.equal(lengths[chapters - 1], last, key);
    lengths.slice(1).forEach((n, c) => assert.ok(n >= lengths[c]!, `${key}: chapter ${c + 2} shorter than ${c + 1}`));
  }
});
