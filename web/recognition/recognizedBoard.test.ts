import test from 'node:test';
import assert from 'node:assert/strict';

import { boardFromFen, type Board } from '../xiangqi';
import {
  LAYOUT_CLASSES,
  blankUncertainPieces,
  isLayoutCell,
  layoutScoresToBoard,
  layoutToUnorientedBoard,
  recolorByFill,
  sanitizeRecognizedBoard,
  shouldRotateRecognizedBoard,
  toRecognizedBoard,
  type BoardRecognition,
} from './recognizedBoard';

const EMPTY_ROW = '.........';

/** A layout from 10 strings of 9 labels, top of the photo first. */
const layoutOf = (rows: string[]) => rows.map((r) => [...r]);
const emptyLayout = () => layoutOf(Array(10).fill(EMPTY_ROW));
const gridOf = <T>(value: T) => Array.from({ length: 10 }, () => Array<T>(9).fill(value));

/** The board as FEN placement (red upper case, black's back rank first), for readable expectations. */
function placement(board: Board): string {
  const letters: Record<string, string> = { X: 'r', M: 'n', T: 'b', S: 'a', Tg: 'k', P: 'c', C: 'p' };
  const ranks: string[] = [];
  for (let row = 9; row >= 0; row--) {
    let rank = '';
    let gap = 0;
    for (let col = 0; col < 9; col++) {
      const p = board[row][col];
      if (!p) {
        gap++;
        continue;
      }
      if (gap) rank += gap;
      gap = 0;
      const l = letters[p.type];
      rank += p.side === 'red' ? l.toUpperCase() : l;
    }
    ranks.push(rank + (gap ? gap : ''));
  }
  return ranks.join('/');
}

test('layout cells are exactly the 16 classes', () => {
  assert.equal(LAYOUT_CLASSES.length, 16);
  for (const cell of LAYOUT_CLASSES) assert.ok(isLayoutCell(cell));
  for (const cell of ['?', '', 'KK', 'G', ' ', null, 1]) assert.equal(isLayoutCell(cell), false, String(cell));
});

test('uncertain pieces are blanked at scores under one half', () => {
  const layout = layoutOf(['R.N.x....', ...Array(9).fill(EMPTY_ROW)]);
  const cases: { name: string; scores: unknown; top: string }[] = [
    {
      name: '0.49 blanks, 0.5 keeps',
      scores: [[0.49, 0.1, 0.5, 0, 0.1, 0, 0, 0, 0], ...gridOf(1).slice(1)],
      top: '..N.x....',
    },
    { name: 'null keeps', scores: [[null, 1, 0.2, 1, 1, 1, 1, 1, 1], ...gridOf(1).slice(1)], top: 'R...x....' },
    { name: '9 rows blank nothing', scores: gridOf(0).slice(1), top: 'R.N.x....' },
    { name: 'no scores blank nothing', scores: undefined, top: 'R.N.x....' },
  ];
  for (const c of cases) {
    const out = blankUncertainPieces(layout, c.scores);
    assert.equal(out[0].join(''), c.top, c.name);
    assert.notEqual(out, layout, `${c.name}: a new layout`);
  }
});

/** Pieces at the given lumas along the rows, labelled by `labels` (one letter per piece). */
function fillCase(lumas: number[], labels: string, redness: number[] = lumas.map(() => 0.02)) {
  const layout = emptyLayout();
  const luma = gridOf<number | null>(128);
  const red = gridOf<number | null>(0.5);
  lumas.forEach((l, i) => {
    const r = Math.floor(i / 9);
    const c = i % 9;
    layout[r][c] = labels[i];
    luma[r][c] = l;
    red[r][c] = redness[i];
  });
  const labelsOut = (out: string[][]) => lumas.map((_, i) => out[Math.floor(i / 9)][i % 9]).join('');
  return { layout, luma, redness: red, labelsOut };
}

const dark8 = Array(8).fill(60);
const light = (l: number) => Array(8).fill(l);

test('recolouring by fill: piece counts, redness, split and agreement', () => {
  const cases: { name: string; lumas: number[]; labels: string; redness?: number[]; want: string }[] = [
    { name: '3 pieces are never recoloured', lumas: [40, 200, 210], labels: 'RRR', want: 'RRR' },
    { name: '4 pieces: the one split t=2', lumas: [40, 50, 200, 210], labels: 'RRRR', want: 'rrRR' },
    { name: '5 pieces split at t=2', lumas: [40, 45, 200, 205, 210], labels: 'RRRRR', want: 'rrRRR' },
    // Only the two light pieces agree (2 of 5), so the dark three are the red side.
    { name: '5 pieces split at t=3', lumas: [40, 45, 50, 200, 210], labels: 'RRRRR', want: 'RRRrr' },
    {
      name: '8 + 8 with a gap of 10: dark ones black',
      lumas: [...dark8, ...light(70)],
      labels: 'RRRRRRRRRRRRRRRR',
      want: 'rrrrrrrrRRRRRRRR',
    },
    {
      name: '8 + 8 with a gap of 9: unchanged',
      lumas: [...dark8, ...light(69)],
      labels: 'RRRRRRRRRRRRRRRR',
      want: 'RRRRRRRRRRRRRRRR',
    },
    {
      name: 'most agree (dark black, light red): dark stays black',
      lumas: [...dark8, ...light(200)],
      labels: 'rrrrrrrrrrrrRRRR',
      want: 'rrrrrrrrRRRRRRRR',
    },
    {
      name: 'fewer than half agree: the dark group becomes red',
      lumas: [...dark8, ...light(200)],
      labels: 'RRRRRRRRRRRRRRRr',
      want: 'RRRRRRRRrrrrrrrr',
    },
    {
      name: 'p90 redness 0.13: the photo shows red, unchanged',
      lumas: [...dark8, ...light(200)],
      labels: 'RRRRRRRRRRRRRRRR',
      redness: [...Array(14).fill(0.02), 0.13, 0.13],
      want: 'RRRRRRRRRRRRRRRR',
    },
    {
      name: 'one red piece above the 90th percentile does not count',
      lumas: [...dark8, ...light(200)],
      labels: 'RRRRRRRRRRRRRRRR',
      redness: [...Array(15).fill(0.02), 0.9],
      want: 'rrrrrrrrRRRRRRRR',
    },
    {
      name: 'p90 redness 0.12 exactly still recolours',
      lumas: [...dark8, ...light(200)],
      labels: 'RRRRRRRRRRRRRRRR',
      redness: Array(16).fill(0.12),
      want: 'rrrrrrrrRRRRRRRR',
    },
    { name: 'all one luma: no variance', lumas: Array(6).fill(90), labels: 'RRRRRR', want: 'RRRRRR' },
    {
      name: 'no clean split (spread evenly)',
      lumas: [10, 40, 70, 100, 130, 160, 190, 220],
      labels: 'RRRRRRRR',
      want: 'RRRRRRRR',
    },
    { name: 'only the case changes', lumas: [40, 50, 200, 210], labels: 'kNPc', want: 'knPC' },
  ];
  for (const c of cases) {
    const { layout, luma, redness, labelsOut } = fillCase(c.lumas, c.labels, c.redness);
    assert.equal(labelsOut(recolorByFill(layout, { luma, redness })), c.want, c.name);
  }
});

test('recolouring is off without usable colour statistics', () => {
  const { layout, luma, redness, labelsOut } = fillCase([40, 50, 200, 210], 'RRRR');
  assert.equal(labelsOut(recolorByFill(layout, { luma: undefined, redness })), 'RRRR');
  assert.equal(labelsOut(recolorByFill(layout, { luma, redness: null })), 'RRRR');
  assert.equal(labelsOut(recolorByFill(layout, { luma: luma.slice(1), redness })), 'RRRR');
  luma[0][1] = null;
  assert.equal(labelsOut(recolorByFill(layout, { luma, redness })), 'RRRR');
});

test('the top of the photo is black’s side; red at the top turns the board', () => {
  // Red king on the photo's second row (board row 8), black king near the bottom (board row 1).
  const layout = layoutOf([
    EMPTY_ROW,
    '....K....',
    EMPTY_ROW,
    EMPTY_ROW,
    EMPTY_ROW,
    EMPTY_ROW,
    EMPTY_ROW,
    'R........',
    '...k.....',
    EMPTY_ROW,
  ]);
  const unoriented = layoutToUnorientedBoard(layout);
  assert.equal(placement(unoriented), '9/4K4/9/9/9/9/9/R8/3k5/9');
  assert.equal(shouldRotateRecognizedBoard(unoriented), true);

  const scores = gridOf(0.9);
  scores[7][0] = 0.61; // the chariot's, on the photo
  const recognized = toRecognizedBoard({ layout, scores });
  assert.equal(placement(recognized.rawBoard), '9/5k3/8R/9/9/9/9/9/4K4/9');
  const grid = layoutScoresToBoard(scores, true);
  assert.equal(grid?.[7][8], 0.61, 'the score moves with its piece');
  assert.equal(layoutScoresToBoard(scores, false)?.[2][0], 0.61);

  const cases: { name: string; fen: string; turn: boolean }[] = [
    { name: 'standard orientation', fen: 'rnbakabnr/9/9/9/9/9/9/9/9/RNBAKABNR', turn: false },
    { name: 'red at the top', fen: 'RNBAKABNR/9/9/9/9/9/9/9/9/rnbakabnr', turn: true },
    { name: 'no black king', fen: '4K4/9/9/9/9/9/9/9/9/9', turn: false },
    { name: 'one of two red kings down low', fen: '4K4/9/9/9/9/9/9/3K5/9/4k4', turn: false },
  ];
  for (const c of cases) assert.equal(shouldRotateRecognizedBoard(boardFromFen(c.fen)), c.turn, c.name);
});

test('scores that are not 10 × 9 give no grid', () => {
  assert.equal(layoutScoresToBoard(undefined, false), null);
  assert.equal(layoutScoresToBoard(gridOf(1).slice(1), false), null);
  const short = gridOf(1);
  short[3] = short[3].slice(1);
  assert.equal(layoutScoresToBoard(short, true), null);
});

test('sanitising keeps the most confident pieces a legal set-up holds', () => {
  const s = (fen: string) => boardFromFen(fen);
  const scoreAt = (pairs: [number, number, number][]) => {
    const g = gridOf<number | null>(null);
    for (const [row, col, v] of pairs) g[row][col] = v;
    return g;
  };
  const cases: { name: string; fen: string; scores?: (number | null)[][]; want: string }[] = [
    {
      name: 'three red chariots: the two best stay',
      fen: '4k4/9/9/9/9/9/9/R8/R8/R3K4',
      scores: scoreAt([
        [0, 0, 0.7],
        [1, 0, 0.9],
        [2, 0, 0.8],
      ]),
      want: '4k4/9/9/9/9/9/9/R8/R8/4K4',
    },
    {
      name: 'equal scores: earlier in board order wins',
      fen: '4k4/9/9/9/9/9/9/R8/R8/R3K4',
      want: '4k4/9/9/9/9/9/9/9/R8/R3K4',
    },
    {
      name: 'a red advisor on a black advisor point becomes black',
      fen: '3Ak4/9/9/9/9/9/9/9/9/4K4',
      want: '3ak4/9/9/9/9/9/9/9/9/4K4',
    },
    {
      name: 'an advisor neither side may hold is dropped',
      fen: '4k4/9/9/9/A8/9/9/9/9/4K4',
      want: '4k4/9/9/9/9/9/9/9/9/4K4',
    },
    { name: 'a sixth pawn is dropped', fen: '4k4/9/9/9/PPPPPP3/9/9/9/9/4K4', want: '4k4/9/9/9/PPPPP4/9/9/9/9/4K4' },
    { name: 'a second red king is dropped', fen: '4k4/9/9/9/9/9/9/3K5/9/4K4', want: '4k4/9/9/9/9/9/9/9/9/4K4' },
  ];
  for (const c of cases) assert.equal(placement(sanitizeRecognizedBoard(s(c.fen), c.scores)), c.want, c.name);
});

test('toRecognizedBoard refuses malformed layouts', () => {
  const eightWide = emptyLayout();
  eightWide[4] = eightWide[4].slice(1);
  const question = emptyLayout();
  question[2][3] = '?';
  const cases: { name: string; layout: unknown; message: string }[] = [
    { name: 'a row of 8', layout: eightWide, message: 'layout must be 10×9' },
    { name: '9 rows', layout: emptyLayout().slice(1), message: 'layout must be 10×9' },
    { name: 'not an array', layout: 'rnbakabnr', message: 'layout must be 10×9' },
    { name: 'a question mark', layout: question, message: 'unexpected layout cell ?' },
  ];
  for (const c of cases) {
    assert.throws(() => toRecognizedBoard({ layout: c.layout } as BoardRecognition), { message: c.message }, c.name);
  }
  assert.throws(() => layoutToUnorientedBoard(eightWide), { message: 'layout must be 10×9' });
});

test('a whole answer: blanking, recolouring, turning and sanitising together', () => {
  // A grey photo taken from black's side: red pieces (light) on top, all
  // labelled red by the model; one unsure cannon; a fourth light chariot.
  const layout = layoutOf([
    'RNBAKABNR',
    'R........',
    '.C.......',
    EMPTY_ROW,
    EMPTY_ROW,
    EMPTY_ROW,
    EMPTY_ROW,
    EMPTY_ROW,
    EMPTY_ROW,
    'RNBAKABNR',
  ]);
  const scores = gridOf(0.95);
  scores[2][1] = 0.3;
  scores[1][0] = 0.6;
  const luma = gridOf(120);
  for (let c = 0; c < 9; c++) {
    luma[0][c] = 210;
    luma[9][c] = 50;
  }
  luma[1][0] = 210;
  luma[2][1] = 50;
  const answer: BoardRecognition = {
    layout,
    scores,
    corners: [
      { x: 1, y: 2 },
      { x: 3, y: 4 },
      { x: 5, y: 6 },
      { x: 7, y: 8 },
    ],
    processingTimeMs: 12,
    cellLuma: luma,
    cellRedness: gridOf(0.03),
  };
  const out = toRecognizedBoard(answer);
  assert.equal(out.layout[2][1], '.', 'the unsure cannon is blanked');
  assert.equal(out.layout[9].join(''), 'rnbakabnr', 'the dark pieces became black');
  assert.equal(out.layout[0].join(''), 'RNBAKABNR');
  // Red sat at the top: turned, and the third chariot (lowest score) dropped.
  assert.equal(placement(out.rawBoard), 'rnbakabnr/9/9/9/9/9/9/9/8R/RNBAKABNR');
  assert.equal(placement(out.board), 'rnbakabnr/9/9/9/9/9/9/9/9/RNBAKABNR');
  assert.deepEqual(out.corners, answer.corners);
  assert.equal(out.processingTimeMs, 12);
  assert.equal(out.cellLuma, luma);
});
