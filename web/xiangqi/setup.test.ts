import test from 'node:test';
import assert from 'node:assert/strict';
import { PIECES, boardFromFen, initialBoard, type Piece } from './board';
import {
  MAX_PIECE_COUNT,
  isLegalPawnSquare,
  isLegalSetupSquare,
  isPawnHomeSquare,
  legalSetupSquaresFor,
  remainingPieceSlots,
  resolveSetupPlacementPiece,
  resolveSetupSideToMove,
  setupPlacementErrorCode,
  validateCustomPosition,
  validateFenForEngine,
} from './setup';

const { red, black } = PIECES;

test('placement codes', () => {
  const cases: [Piece, number, number, string | null][] = [
    [red.Tg, 4, 0, null],
    [red.Tg, 4, 3, 'king_outside_palace'],
    [black.Tg, 4, 2, 'king_outside_palace'],
    [red.S, 4, 1, null],
    [red.S, 4, 0, 'advisor_not_diagonal'],
    [red.S, 4, 8, 'advisor_wrong_side'],
    [red.S, 0, 0, 'advisor_outside_palace'],
    [black.S, 4, 1, 'advisor_wrong_side'],
    [red.T, 4, 2, null],
    [red.T, 3, 2, 'elephant_across_river'],
    [red.T, 4, 7, 'elephant_across_river'],
    [black.T, 2, 5, null],
    [red.C, 1, 3, 'pawn_wrong_file'],
    [red.C, 0, 2, 'pawn_wrong_side'],
    [red.C, 2, 1, 'pawn_wrong_side'],
    [red.C, 1, 4, 'pawn_illegal_square'],
    [red.C, 0, 5, null],
    [red.C, 1, 6, null],
    [red.C, 2, 4, null],
    [black.C, 3, 6, 'pawn_wrong_file'],
    [black.C, 1, 7, 'pawn_wrong_side'],
    [black.C, 1, 5, 'pawn_illegal_square'],
    [black.C, 1, 4, null],
    [red.X, 0, 9, null],
    [red.M, 4, 4, null],
    [black.P, 8, 0, null],
  ];
  for (const [piece, col, row, code] of cases) {
    const label = `${piece.side} ${piece.type} (${col},${row})`;
    assert.equal(setupPlacementErrorCode(piece, col, row), code, label);
    assert.equal(isLegalSetupSquare(piece, col, row), code === null, label);
  }
  assert.equal(isLegalSetupSquare(red.X, 9, 0), false, 'off the board');
  assert.equal(isPawnHomeSquare(2, 4, 'red'), true);
  assert.equal(isPawnHomeSquare(2, 5, 'red'), false);
  assert.equal(isPawnHomeSquare(8, 6, 'black'), true);
  assert.equal(isLegalPawnSquare(3, 4, 'black'), true);
  assert.equal(isLegalPawnSquare(3, 5, 'black'), false);
});

test('legal setup squares', () => {
  assert.deepEqual(legalSetupSquaresFor(black.Tg).slice(0, 4), [
    { col: 3, row: 7 },
    { col: 4, row: 7 },
    { col: 5, row: 7 },
    { col: 3, row: 8 },
  ]);
  assert.equal(legalSetupSquaresFor(red.Tg).length, 9);
  assert.deepEqual(legalSetupSquaresFor(red.S)[2], { col: 4, row: 1 });
  assert.deepEqual(legalSetupSquaresFor(black.T)[6], { col: 6, row: 5 });
  assert.equal(legalSetupSquaresFor(red.X).length, 90);
  const pawns = legalSetupSquaresFor(red.C);
  assert.equal(pawns.length, 10 + 45);
  assert.deepEqual(pawns.slice(0, 2), [
    { col: 0, row: 3 },
    { col: 2, row: 3 },
  ]);
});

test('placement with side correction', () => {
  const cases: [Piece, number, number, Piece | null][] = [
    [red.C, 2, 6, black.C],
    [black.C, 4, 3, red.C],
    [red.C, 1, 6, red.C],
    [black.C, 1, 6, red.C],
    [red.C, 1, 3, black.C],
    [red.C, 1, 2, black.C],
    [red.S, 4, 8, black.S],
    [red.T, 2, 9, black.T],
    [red.Tg, 4, 8, black.Tg],
    [red.Tg, 4, 4, null],
    [black.X, 0, 0, black.X],
  ];
  for (const [piece, col, row, want] of cases) {
    assert.equal(resolveSetupPlacementPiece(piece, col, row), want, `${piece.side} ${piece.type} (${col},${row})`);
  }
});

test('validateCustomPosition: issues and their order', () => {
  const cases: [string, string, 'red' | 'black' | undefined, unknown][] = [
    ['start, red to move', 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR', 'red', { ok: true }],
    ['start, black to move', 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR', 'black', { ok: true }],
    [
      'two red kings: no check test',
      '3k5/9/9/9/9/9/9/9/3R5/3KK4',
      'red',
      { ok: false, errors: [{ code: 'too_many_kings', side: 'red' }] },
    ],
    [
      'six red pawns, three red horses; red before black; misplaced pieces first',
      '3k5/9/9/P1P1P1P1P/P8/9/9/9/NNN6/4Ka3',
      undefined,
      {
        ok: false,
        errors: [
          { code: 'advisor_wrong_side', side: 'black' },
          { code: 'too_many_pieces', side: 'red', type: 'M' },
          { code: 'too_many_pieces', side: 'red', type: 'C' },
        ],
      },
    ],
    [
      'no kings, kings facing cannot apply',
      '9/9/9/9/9/9/9/9/9/9',
      'red',
      {
        ok: false,
        errors: [
          { code: 'missing_king', side: 'red' },
          { code: 'missing_king', side: 'black' },
        ],
      },
    ],
    ['kings facing', '4k4/9/9/9/9/9/9/9/9/4K4', undefined, { ok: false, errors: [{ code: 'kings_facing' }] }],
    [
      'the side not to move in check',
      '3k5/9/9/9/9/9/9/9/9/3RK4',
      'red',
      { ok: false, errors: [{ code: 'opponent_in_check', side: 'black' }] },
    ],
    ['the side to move in check is fine', '3k5/9/9/9/9/9/9/9/9/3RK4', 'black', { ok: true }],
  ];
  for (const [name, fen, side, want] of cases)
    assert.deepEqual(validateCustomPosition(boardFromFen(fen), side), want, name);
});

test('validateFenForEngine', () => {
  const invalid = { ok: false, errors: [{ code: 'invalid_fen' }] };
  const cases: [string, unknown][] = [
    ['', invalid],
    ['   ', invalid],
    ['3k5/9/9/9/9/9/9/9/9/4K4', invalid],
    ['3k5/9/9/9/9/9/9/9/9/4K4 x', invalid],
    ['3k5/9/9/9/9/9/9/9/9/4K4/9 w', invalid],
    ['3k5/9/9/9/9/9/9/9/9/4E4 w', invalid],
    ['3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1', { ok: true }],
    ['3k5/9/9/9/9/9/9/9/9/3RK4 w', { ok: false, errors: [{ code: 'opponent_in_check', side: 'black' }] }],
    ['3k5/9/9/9/9/9/9/9/9/3RK4 b', { ok: true }],
  ];
  for (const [fen, want] of cases) assert.deepEqual(validateFenForEngine(fen), want, fen);
});

test('side to move of a set-up position', () => {
  assert.deepEqual(resolveSetupSideToMove(initialBoard()), { ok: true, side: 'red' });
  assert.deepEqual(resolveSetupSideToMove(boardFromFen('3k5/9/9/9/9/9/9/9/9/3RK4')), { ok: true, side: 'black' });
  assert.deepEqual(resolveSetupSideToMove(boardFromFen('3k5/9/9/9/9/9/9/9/9/3K1r3')), { ok: true, side: 'red' });
  assert.deepEqual(resolveSetupSideToMove(boardFromFen('3k1R3/9/9/9/9/9/9/9/9/3K1r3')), {
    ok: false,
    code: 'both_in_check',
  });
});

test('remaining piece slots', () => {
  const zero = { Tg: 0, S: 0, T: 0, M: 0, X: 0, P: 0, C: 0 };
  assert.deepEqual(remainingPieceSlots(initialBoard()), { red: zero, black: zero });
  const slots = remainingPieceSlots(boardFromFen('3k5/9/9/P1P1P1P1P/P8/9/9/9/9/3K5'));
  assert.deepEqual(slots.red, { ...MAX_PIECE_COUNT, Tg: 0, C: 0 });
  assert.deepEqual(Object.keys(slots.black), ['Tg', 'S', 'T', 'M', 'X', 'P', 'C']);
});
