import test from 'node:test';
import assert from 'node:assert/strict';
import {
  PIECES,
  boardFromFen,
  cloneBoard,
  colToFile,
  fileToCol,
  findPiecesOnFile,
  getSquare,
  initialBoard,
  normalizeBoard,
  setSquare,
  type Board,
} from './board';
import { boardToFen, sideFromFen } from './fen';
import { coordToUci, moveToUci, parseUciInfoLine, parseUciMove, uciToCoord } from './uci';

const START_FEN = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
const EMPTY_FEN = '9/9/9/9/9/9/9/9/9/9 w - - 0 1';

test('initialBoard holds the start position', () => {
  const b = initialBoard();
  assert.deepEqual(getSquare(b, 4, 0), { type: 'Tg', side: 'red' });
  assert.deepEqual(getSquare(b, 1, 2), { type: 'P', side: 'red' });
  assert.deepEqual(getSquare(b, 7, 7), { type: 'P', side: 'black' });
  assert.deepEqual(getSquare(b, 8, 6), { type: 'C', side: 'black' });
  assert.equal(getSquare(b, 1, 3), null);
  assert.equal(boardToFen(b, 'red'), START_FEN);
});

test('boardFromFen reads placements and shares piece values', () => {
  const b = boardFromFen(START_FEN);
  assert.deepEqual(b, initialBoard());
  assert.equal(getSquare(b, 0, 0), PIECES.red.X);
  for (let row = 0; row < 4; row++) for (const p of b[row]) if (p) assert.equal(p.side, 'red');
  assert.equal(boardToFen(b, 'black', 7), START_FEN.replace(' w ', ' b ').replace(/1$/, '7'));
});

test('boardFromFen rank walking', () => {
  const cases: [string, string, (b: Board) => void][] = [
    [
      'ten letters keep the first nine',
      'rnbakabnrr/9/9/9/9/9/9/9/9/9',
      (b) => {
        assert.equal(b[9].filter(Boolean).length, 9);
      },
    ],
    [
      'a 9 followed by letters ignores the letters',
      '9rr/9/9/9/9/9/9/9/9/9',
      (b) => {
        assert.equal(b[9].filter(Boolean).length, 0);
      },
    ],
    [
      'a short rank leaves the rest empty',
      '5/9/9/9/9/9/9/9/9/4K',
      (b) => {
        assert.deepEqual(b[9], Array(9).fill(null));
        assert.deepEqual(getSquare(b, 4, 0), { type: 'Tg', side: 'red' });
        assert.equal(getSquare(b, 5, 0), null);
      },
    ],
    [
      'surrounding whitespace and extra fields are ignored',
      `  ${EMPTY_FEN}\n`,
      (b) => {
        assert.deepEqual(b, normalizeBoard(null));
      },
    ],
  ];
  for (const [name, fen, check] of cases) {
    try {
      check(boardFromFen(fen));
    } catch (e) {
      throw new Error(`${name}: ${(e as Error).message}`);
    }
  }
});

test('boardFromFen failures', () => {
  const cases: [string, string][] = [
    ['', 'FEN không hợp lệ: cần 10 hàng, có 1'],
    ['9/9/9/9/9/9/9/9/9', 'FEN không hợp lệ: cần 10 hàng, có 9'],
    ['9/9/9/9/9/9/9/9/9/9/9', 'FEN không hợp lệ: cần 10 hàng, có 11'],
    ['rheakaehr/9/9/9/9/9/9/9/9/9', "FEN ký tự không hợp lệ: 'h'"],
    ['9/9/9/9/9/9/9/9/9/4E4', "FEN ký tự không hợp lệ: 'E'"],
    ['9/9/9/9/9/9/9/9/9/0k8', "FEN ký tự không hợp lệ: '0'"],
  ];
  for (const [fen, message] of cases) assert.throws(() => boardFromFen(fen), { message }, fen);
});

test('boardToFen of an empty board', () => {
  assert.equal(boardToFen(normalizeBoard([]), 'red'), EMPTY_FEN);
});

test('sideFromFen', () => {
  const cases: [string, string | null][] = [
    [START_FEN, 'red'],
    ['  9/9/9/9/9/9/9/9/9/9   b - - 0 1', 'black'],
    ['9/9/9/9/9/9/9/9/9/9', null],
    ['9/9/9/9/9/9/9/9/9/9 W', null],
    ['', null],
  ];
  for (const [fen, side] of cases) assert.equal(sideFromFen(fen), side, fen);
});

test('normalizeBoard, cloneBoard, getSquare and setSquare', () => {
  assert.deepEqual(normalizeBoard('x'), normalizeBoard(null));
  const ragged = normalizeBoard([[PIECES.red.X, undefined], 'junk', Array(12).fill(PIECES.black.C)]);
  assert.equal(ragged.length, 10);
  for (const row of ragged) assert.equal(row.length, 9);
  assert.equal(ragged[0][0], PIECES.red.X);
  assert.equal(ragged[0][1], null);
  assert.equal(ragged[2][8], PIECES.black.C);

  const b = initialBoard();
  const c = cloneBoard(b);
  setSquare(c, 0, 0, null);
  assert.equal(getSquare(b, 0, 0), PIECES.red.X, 'the clone owns its rows');
  assert.equal(c[9][0], b[9][0], 'pieces are shared');

  for (const [col, row] of [
    [-1, 0],
    [9, 0],
    [0, -1],
    [0, 10],
    [0.5, 0],
  ]) {
    assert.equal(getSquare(b, col, row), null);
    setSquare(c, col, row, PIECES.red.C); // ignored
  }
  assert.deepEqual(cloneBoard(c), c);
  const holey = [] as unknown as Board;
  assert.equal(getSquare(holey, 3, 3), null);
  setSquare(holey, 3, 3, PIECES.red.C);
  assert.deepEqual(holey[3], [null, null, null, PIECES.red.C, null, null, null, null, null]);
});

test('file numbers and findPiecesOnFile', () => {
  assert.equal(fileToCol(1, 'red'), 8);
  assert.equal(fileToCol(1, 'black'), 0);
  assert.equal(colToFile(4, 'red'), 5);
  assert.equal(colToFile(4, 'black'), 5);
  for (let col = 0; col < 9; col++)
    for (const side of ['red', 'black'] as const) assert.equal(fileToCol(colToFile(col, side), side), col);

  const b = boardFromFen('4k4/9/9/9/4p4/9/4P4/4P4/9/4K4 w');
  assert.deepEqual(findPiecesOnFile(b, 'C', 'red', 5), [
    { col: 4, row: 2 },
    { col: 4, row: 3 },
  ]);
  assert.deepEqual(findPiecesOnFile(b, 'C', 'black', 5), [{ col: 4, row: 5 }]);
  assert.deepEqual(findPiecesOnFile(b, 'C', 'red', 4), []);
  assert.deepEqual(findPiecesOnFile(b, 'C', 'red', 0), []);
  assert.deepEqual(findPiecesOnFile(b, 'C', 'red', 10), []);
});

test('UCI squares and moves', () => {
  const squares: [string, unknown][] = [
    ['e9', { col: 4, row: 9 }],
    ['a0', { col: 0, row: 0 }],
    ['i9', { col: 8, row: 9 }],
    ['j0', null],
    ['a', null],
    ['A0', null],
    ['a10', null],
    ['a-1', null],
    ['ax', null],
  ];
  for (const [text, sq] of squares) assert.deepEqual(uciToCoord(text), sq, text);
  assert.equal(coordToUci({ col: 7, row: 2 }), 'h2');
  assert.equal(moveToUci({ col: 7, row: 2 }, { col: 4, row: 2 }), 'h2e2');

  const moves: [string, unknown][] = [
    ['h2e2', { from: { col: 7, row: 2 }, to: { col: 4, row: 2 } }],
    ['h2e2abc', { from: { col: 7, row: 2 }, to: { col: 4, row: 2 } }],
    ['h2e', null],
    ['', null],
    ['h2z2', null],
  ];
  for (const [text, mv] of moves) assert.deepEqual(parseUciMove(text), mv, text);
});

test('parseUciInfoLine', () => {
  const none = { depth: null, scoreCp: null, mate: null, pv: null };
  const cases: [string, unknown][] = [
    [
      'info depth 12 seldepth 20 multipv 2 score cp -35 nodes 100 pv h2e2 h9g7',
      { depth: 12, scoreCp: -35, mate: null, pv: 'h2e2 h9g7' },
    ],
    ['info depth 5 score mate -3 upperbound pv  a0a1', { depth: 5, scoreCp: null, mate: -3, pv: 'a0a1' }],
    ['info depth 3 score cp 10 depth 4 score cp 20', { depth: 4, scoreCp: 20, mate: null, pv: null }],
    ['info score wdl 50 depth 2', { depth: 2, scoreCp: null, mate: null, pv: null }],
    ['info string NNUE evaluation using nn.nnue', none],
    ['info string depth 9 score cp 1 pv a0a1', none],
    ['info depth 7 string pv a0a1', { ...none, depth: 7 }],
    ['info depth abc score cp Infinity', none],
    ['bestmove h2e2 ponder h9g7', null],
    ['info', null],
    ['INFO depth 1', null],
  ];
  for (const [line, info] of cases) assert.deepEqual(parseUciInfoLine(line), info, line);
});
