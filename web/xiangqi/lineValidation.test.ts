import test from 'node:test';
import assert from 'node:assert/strict';
import { boardFromFen, initialBoard } from './board';
import type { Footnote, MoveRow } from './cuc';
import { freshGameState } from './gameState';
import {
  areMovesValid,
  boardAtSplit,
  forkBeforeStep,
  movesToHalves,
  notationMatchesCoords,
  replayMainlinePrefix,
  validateCucTree,
  validateHalfMove,
  validateMoveSequence,
} from './lineValidation';
import { rowsFrom } from './testkit/lines';
import { uciToCoord } from './uci';

const sq = (u: string) => uciToCoord(u)!;
const pair = (u: string): [[number, number], [number, number]] => [
  [sq(u.slice(0, 2)).col, sq(u.slice(0, 2)).row],
  [sq(u.slice(2)).col, sq(u.slice(2)).row],
];
const MAIN_UCI = ['h2e2', 'h9g7', 'h0g2', 'i9h9', 'i0h0', 'b9c7', 'b0c2', 'a9b9'];
const after = (n: number) => rowsFrom(initialBoard(), 'red', 1, MAIN_UCI.slice(0, n), true).board;

test('notationMatchesCoords', () => {
  const b = initialBoard();
  const cases: [string, string, string, boolean][] = [
    ['P2-5', 'h2', 'e2', true],
    ['P2-4', 'h2', 'e2', false],
    ['P8-5', 'h2', 'e2', false],
    ['X1.1', 'h2', 'h3', false],
    ['M2.3', 'h0', 'g2', true],
    ['junk', 'h0', 'g2', false],
  ];
  for (const [notation, from, to, want] of cases)
    assert.equal(notationMatchesCoords(b, notation, 'red', sq(from), sq(to)), want, notation);
  assert.equal(notationMatchesCoords(b, 'M2.3', 'black', sq('h0'), sq('g2')), false, 'the piece must be of the side');
});

test('validateHalfMove', () => {
  const b = initialBoard();
  const cases: [string, string | null, [[number, number], [number, number]] | null, object, string | null][] = [
    ['a recorded pair', 'P2-5', pair('h2e2'), {}, null],
    ['a recorded pair the rules refuse', 'X1.5', pair('i0i5'), {}, 'Đường đi của Xe bị chặn'],
    ['the audit check lets it through', 'X1.5', pair('i0i5'), { auditReplay: true }, null],
    [
      'notation and squares disagree',
      'P2-4',
      pair('h2e2'),
      { checkNotation: true },
      'Ký pháp "P2-4" không khớp tọa độ (7,2)→(4,2)',
    ],
    ['disagreement is not looked at unless asked', 'P2-4', pair('h2e2'), {}, null],
    ['neither notation nor squares', null, null, {}, 'Thiếu ký pháp và fromTo'],
    ['a notation that does not read', 'Z1.1', null, {}, 'Không parse được ký pháp "Z1.1"'],
    ['a notation found but illegal', 'X1.5', null, {}, 'Đường đi của Xe bị chặn'],
    ['a notation alone', 'M2.3', null, {}, null],
  ];
  assert.ok(validateHalfMove(b, 'red', null, { from: sq('h2'), to: sq('e2') }).ok, 'squares as a {from, to} value');
  for (const [name, notation, fromTo, options, reason] of cases) {
    const check = validateHalfMove(b, 'red', notation, fromTo, options);
    assert.equal(check.ok ? null : check.reason, reason, name);
  }
});

test('validateMoveSequence', () => {
  const good = rowsFrom(initialBoard(), 'red', 1, MAIN_UCI, true).rows;
  assert.deepEqual(validateMoveSequence(initialBoard(), good), []);
  assert.equal(areMovesValid(freshGameState(), good), true);
  const bad: MoveRow[] = [
    good[0],
    { step: 2, red: 'M2.3', black: 'X1.5' },
    { step: 3, red: null, black: null },
    { step: 4, red: 'Q', black: 'M2.3' },
  ];
  assert.deepEqual(validateMoveSequence(initialBoard(), bad), [
    { step: 2, side: 'black', notation: 'X1.5', reason: 'Đường đi của Xe bị chặn' },
  ]);
  assert.deepEqual(
    validateMoveSequence(initialBoard(), bad, { stopOnFirstError: false }).map((e) => [e.step, e.side]),
    [
      [2, 'black'],
      [4, 'red'],
    ],
  );
  assert.equal(areMovesValid(initialBoard(), bad), false);
  assert.deepEqual(movesToHalves(good.slice(0, 2)), [pair('h2e2'), pair('h9g7'), pair('h0g2'), pair('i9h9')]);
  assert.deepEqual(movesToHalves([{ step: 1, red: 'X', black: 'X', blackFromTo: pair('a9a8') }]), [pair('a9a8')]);
});

test('replaying a main line to a split point', () => {
  const rows = rowsFrom(initialBoard(), 'red', 1, MAIN_UCI, true).rows;
  const cases: [number, 'red' | 'black', boolean, number][] = [
    [3, 'black', false, 5],
    [3, 'red', false, 4],
    [3, 'black', true, 4],
    [1, 'red', false, 0],
    [9, 'red', false, 8],
  ];
  for (const [step, side, before, halves] of cases) {
    const board = initialBoard();
    assert.equal(replayMainlinePrefix(board, rows, step, side, before), board, 'in place');
    assert.deepEqual(board, after(halves), `${step} ${side} ${before}`);
  }
  // An empty from square ends the walk; a refused half is skipped.
  const broken: MoveRow[] = [
    { step: 1, red: 'x', black: 'x', redFromTo: pair('a0a5'), blackFromTo: pair('h9g7') },
    { step: 2, red: 'x', black: 'x', redFromTo: pair('e4e5'), blackFromTo: pair('i9h9') },
  ];
  const board = initialBoard();
  replayMainlinePrefix(board, broken, 5, 'red');
  assert.deepEqual(board, boardFromFen('rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR'));

  assert.equal(forkBeforeStep(rows, 2, 'black', [{ step: 2, red: null, black: 'X1.1' }]), false);
  assert.equal(
    forkBeforeStep([{ step: 2, red: 'X1.1', black: null }], 2, 'black', [{ step: 2, red: null, black: 'X1.1' }]),
    true,
  );
  assert.equal(
    forkBeforeStep([{ step: 2, red: 'X1.1', black: null }], 3, 'black', [{ step: 2, red: null, black: 'X1.1' }]),
    false,
  );
  assert.equal(forkBeforeStep([], 2, 'black', [{ step: 2, red: null, black: 'X1.1' }]), false);
  assert.equal(forkBeforeStep(rows, 2, 'red', []), false);

  assert.deepEqual(boardAtSplit(initialBoard(), movesToHalves(rows), [], 3, 'black', { mainMoves: rows }), after(5));
  assert.deepEqual(boardAtSplit(initialBoard(), movesToHalves(rows), [], 3, 'black'), after(5), 'from the flat list');
  assert.deepEqual(boardAtSplit(initialBoard(), movesToHalves(rows), [], 3, 'red'), after(4));
  // One enclosing level that leaves at step 2 (black) and a split inside it at step 3 (red).
  const level = rowsFrom(after(3), 'black', 2, ['b9c7', 'b0c2'], true).rows;
  const expected = rowsFrom(after(3), 'black', 2, ['b9c7', 'b0c2'], true).board;
  assert.deepEqual(
    boardAtSplit(initialBoard(), movesToHalves(rows), [level], 3, 'black', { mainMoves: rows }),
    expected,
  );
});

test('validateCucTree', () => {
  const main = rowsFrom(initialBoard(), 'red', 1, MAIN_UCI, true).rows;
  // Only playable from the position after black's 1st move: the horse leaves h0 at red's 2nd.
  const redBranch = rowsFrom(after(2), 'red', 2, ['h0i2', 'b9c7'], true).rows;
  const blackBranch = rowsFrom(after(3), 'black', 2, ['b9c7'], true).rows;
  const brokenBranch: MoveRow[] = [{ step: 3, red: 'X1.5', black: null }];
  const footnotes: Footnote[] = [
    // No side: the whole step 2 is replaced, starting with red.
    { id: 'a', atStep: 2, moves: redBranch },
    {
      id: 'b',
      atStep: 2,
      side: 'black',
      variants: [
        {
          label: '1',
          moves: blackBranch,
          footnotes: [{ id: 'c', atStep: 3, variants: [{ label: 'x', moves: [], sourceTag: 'tag' }] }],
        },
        { label: '2', moves: blackBranch },
      ],
    },
  ];
  assert.deepEqual(validateCucTree(initialBoard(), main, footnotes), { errors: [], variantCount: 3 });

  const broken: Footnote[] = [
    ...footnotes,
    {
      id: 'd',
      atStep: 3,
      variants: [
        { label: '1', moves: brokenBranch, sourceTag: 'book p. 3' },
        { label: '2', moves: brokenBranch },
      ],
    },
    { id: 'e', atStep: 3, moves: brokenBranch },
  ];
  const reason = 'Đường đi của Xe bị chặn';
  assert.deepEqual(validateCucTree(initialBoard(), main, broken), {
    errors: [{ step: 3, side: 'red', notation: 'X1.5', reason, path: 'main/fnd/1', sourceTag: 'book p. 3' }],
    variantCount: 5,
  });
  assert.deepEqual(
    validateCucTree(initialBoard(), main, broken, { stopOnFirstError: false }).errors.map((e) => [e.path, e.sourceTag]),
    [
      ['main/fnd/1', 'book p. 3'],
      ['main/fnd/2', '2'],
      ['main/fne', 'e'],
    ],
  );
  const badMain = [...main.slice(0, 2), { step: 3, red: 'X1.5', black: null }];
  assert.deepEqual(validateCucTree(initialBoard(), badMain, broken).errors, [
    { step: 3, side: 'red', notation: 'X1.5', reason, path: 'mainline' },
  ]);
});
