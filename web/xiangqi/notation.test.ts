import test from 'node:test';
import assert from 'node:assert/strict';
import { PIECES, boardFromFen, getSquare, initialBoard, otherSide, type Board, type Side } from './board';
import { legalMovesFor } from './moves';
import { applyNotation, computeDestination, notationFromMove, parseNotation } from './notation';
import { uciToCoord } from './uci';

const sq = (uci: string) => uciToCoord(uci)!;

test('parseNotation', () => {
  const cases: [string | null | undefined, unknown][] = [
    ['X1.2(T)', { raw: 'X1.2(T)', type: 'X', fromFile: 1, action: 'advance', target: 2, flags: ['check'] }],
    [
      'X1.2(S) (T)',
      { raw: 'X1.2(S) (T)', type: 'X', fromFile: 1, action: 'advance', target: 2, flags: ['check', 'captureAdvisor'] },
    ],
    ['Tg5.1', { raw: 'Tg5.1', type: 'Tg', fromFile: 5, action: 'advance', target: 1, flags: [] }],
    ['T3.5', { raw: 'T3.5', type: 'T', fromFile: 3, action: 'advance', target: 5, flags: [] }],
    [' P2-5 ', { raw: ' P2-5 ', type: 'P', fromFile: 2, action: 'sideways', target: 5, flags: [] }],
    [
      'tX1/12abc',
      { raw: 'tX1/12abc', type: 'X', fromFile: 1, action: 'retreat', target: 12, flags: [], disambig: 'front' },
    ],
    ['hC5.1', { raw: 'hC5.1', type: 'C', fromFile: 5, action: 'advance', target: 1, flags: [], disambig: 'rear' }],
    ['C5.2', { raw: 'C5.2', type: 'C', fromFile: 5, action: 'advance', target: 2, flags: [] }],
    ['', null],
    [null, null],
    [undefined, null],
    ['Q1.1', null],
    ['X0.1', null],
    ['X1*1', null],
    ['X1.', null],
    ['X1.x', null],
    ['X1', null],
    ['tt X1.1', null],
  ];
  for (const [text, parsed] of cases) assert.deepEqual(parseNotation(text), parsed, String(text));
});

test('computeDestination', () => {
  const horse = { col: 7, row: 0 };
  const cases: [string, { col: number; row: number }, Side, unknown][] = [
    ['M2.3', horse, 'red', { col: 6, row: 2 }],
    ['M2.1', horse, 'red', { col: 8, row: 2 }],
    ['M2.5', horse, 'red', null],
    ['M2.4', horse, 'red', { col: 5, row: 1 }],
    ['M2.3', { col: 1, row: 9 }, 'black', { col: 2, row: 7 }],
    ['X1/1', { col: 8, row: 0 }, 'red', { col: 8, row: -1 }],
    ['X1.0', { col: 8, row: 0 }, 'red', null],
    ['P2-5', { col: 7, row: 2 }, 'red', { col: 4, row: 2 }],
    ['P2-0', { col: 7, row: 2 }, 'red', null],
    ['T3.5', { col: 6, row: 0 }, 'red', { col: 4, row: 2 }],
    ['T3.2', { col: 6, row: 0 }, 'red', null],
    ['S4.5', { col: 5, row: 0 }, 'red', { col: 4, row: 1 }],
    ['S4/5', { col: 5, row: 2 }, 'red', { col: 4, row: 1 }],
    ['S4.6', { col: 5, row: 0 }, 'red', null],
    ['C5.1', { col: 4, row: 6 }, 'black', { col: 4, row: 5 }],
    ['C5.2', { col: 4, row: 3 }, 'red', null],
    ['C5/1', { col: 4, row: 3 }, 'red', null],
    ['Tg5/1', { col: 4, row: 8 }, 'black', { col: 4, row: 9 }],
  ];
  for (const [text, from, side, to] of cases) {
    assert.deepEqual(computeDestination(parseNotation(text)!, from, side), to, `${text} ${side}`);
  }
});

// Two red chariots on file 1 (col 8), rows 0 and 5.
const TWO_CHARIOTS = '3k5/9/9/9/8R/9/9/9/9/4K3R w';

test('applyNotation: candidates and their order', () => {
  const cases: [string, string, Side, string, [string, string] | string][] = [
    ['front first', TWO_CHARIOTS, 'red', 'X1.1', ['i5', 'i6']],
    ['rear first for a retreat, skipping a square off the board', TWO_CHARIOTS, 'red', 'X1/1', ['i5', 'i4']],
    ['front marker', TWO_CHARIOTS, 'red', 'tX1.2', ['i5', 'i7']],
    ['rear marker', TWO_CHARIOTS, 'red', 'hX1.1', ['i0', 'i1']],
    ['a marker with a single piece', '3k5/9/9/9/9/9/9/9/9/4K3R w', 'red', 'tX1.1', ['i0', 'i1']],
    [
      'the first legal candidate, not merely a free target',
      '3k5/9/9/8p/8R/9/9/9/9/4K3R w',
      'red',
      'X1.2',
      ['i0', 'i2'],
    ],
    [
      'an illegal move is still found when no candidate is legal',
      '3k5/9/9/9/9/9/9/8P/9/4K3R w',
      'red',
      'X1.3',
      ['i0', 'i3'],
    ],
    ['a horse', initialBoardFen(), 'red', 'M2.3', ['h0', 'g2']],
    ['a black horse', initialBoardFen(), 'black', 'M2.3', ['b9', 'c7']],
    ['a cannon sideways', initialBoardFen(), 'red', 'P2-5', ['h2', 'e2']],
    ['unparsable', initialBoardFen(), 'red', 'Z9.9', 'Không parse được ký pháp "Z9.9"'],
    ['no piece on the file', initialBoardFen(), 'red', 'X2.1', 'Không tìm thấy quân X bên red trên lộ 2'],
    ['no destination', initialBoardFen(), 'red', 'C5.2', 'Không tính được nước hợp lệ cho "C5.2"'],
    ['destination held by an own piece', initialBoardFen(), 'red', 'X1.3', 'Không tính được nước hợp lệ cho "X1.3"'],
  ];
  for (const [name, fen, side, notation, want] of cases) {
    const board = boardFromFen(fen);
    const result = applyNotation(board, notation, side);
    if (typeof want === 'string') {
      assert.deepEqual(result, { ok: false, reason: want }, name);
      continue;
    }
    assert.ok(result.ok, `${name}: ${result.ok ? '' : result.reason}`);
    assert.deepEqual([result.move.from, result.move.to], [sq(want[0]), sq(want[1])], name);
    assert.equal(result.move.notation, notation);
    assert.equal(
      getSquare(result.newBoard, sq(want[1]).col, sq(want[1]).row),
      getSquare(board, sq(want[0]).col, sq(want[0]).row),
    );
    assert.equal(getSquare(result.newBoard, sq(want[0]).col, sq(want[0]).row), null);
  }
});

function initialBoardFen() {
  return 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w';
}

test('applyNotation builds the move with captures and flags, leaving the board alone', () => {
  const board = initialBoard();
  const result = applyNotation(board, 'P2.7(S)', 'red');
  assert.ok(result.ok);
  assert.deepEqual(result.move, {
    side: 'red',
    notation: 'P2.7(S)',
    piece: PIECES.red.P,
    from: sq('h2'),
    to: sq('h9'),
    captured: PIECES.black.M,
    flags: ['captureAdvisor'],
  });
  assert.deepEqual(board, initialBoard());
  const quiet = applyNotation(board, 'P2-5', 'red');
  assert.ok(quiet.ok && !('captured' in quiet.move) && !('flags' in quiet.move));
});

test('notationFromMove', () => {
  const cases: [string, string, string, string][] = [
    [TWO_CHARIOTS, 'i5', 'i7', 'tX1.2'],
    [TWO_CHARIOTS, 'i0', 'i1', 'hX1.1'],
    [TWO_CHARIOTS, 'i5', 'h5', 'tX1-2'],
    [initialBoardFen(), 'h2', 'e2', 'P2-5'],
    [initialBoardFen(), 'b9', 'c7', 'M2.3'],
    [initialBoardFen(), 'c0', 'e2', 'T7.5'],
    [initialBoardFen(), 'f9', 'e8', 'S6.5'],
    [initialBoardFen(), 'e6', 'e5', 'C5.1'],
    [initialBoardFen(), 'e0', 'e1', 'Tg5.1'],
    ['4k4/9/9/9/9/9/9/9/4A4/3K5 w', 'e1', 'f0', 'S5/4'],
    ['4k4/9/9/9/9/9/9/9/9/3K5 w', 'd0', 'd1', 'Tg6.1'],
  ];
  for (const [fen, from, to, want] of cases) {
    const board = boardFromFen(fen);
    const piece = getSquare(board, sq(from).col, sq(from).row)!;
    assert.equal(notationFromMove(board, sq(from), sq(to), piece), want, `${from}${to}`);
  }
});

function roundTrip(board: Board, side: Side) {
  for (const { from, to } of legalMovesFor(board, side)) {
    const piece = getSquare(board, from.col, from.row)!;
    const notation = notationFromMove(board, from, to, piece);
    const read = applyNotation(board, notation, side);
    assert.ok(read.ok, `${notation}: ${read.ok ? '' : read.reason}`);
    assert.deepEqual([read.move.from, read.move.to], [from, to], notation);
  }
}

test('notation round trip for every move two plies deep from the start', () => {
  const board = initialBoard();
  const walk = (side: Side, depth: number) => {
    roundTrip(board, side);
    if (depth === 0) return;
    for (const { from, to } of legalMovesFor(board, side)) {
      const piece = board[from.row][from.col];
      const captured = board[to.row][to.col];
      board[to.row][to.col] = piece;
      board[from.row][from.col] = null;
      walk(otherSide(side), depth - 1);
      board[from.row][from.col] = piece;
      board[to.row][to.col] = captured;
    }
  };
  walk('red', 2);
});

test('three and more pawns on one file', () => {
  // Red pawns on e5, e6 and e7; black pawns on c4, c3, c2 and c1.
  const board = boardFromFen('3k5/9/4P4/4P4/4P4/2p6/2p6/2p6/2p6/4K4 w');
  roundTrip(board, 'red');
  const cases: [Side, string, [string, string] | string][] = [
    ['red', 'tC5.1', ['e7', 'e8']],
    ['red', 'C5-6', ['e6', 'd6']],
    ['red', 'hC5-4', ['e5', 'f5']],
    ['red', 'C5.1', 'Không tính được nước hợp lệ cho "C5.1"'],
    ['black', 'tC3.1', ['c1', 'c0']],
    ['black', 'hC3-4', ['c4', 'd4']],
    // Four pawns: the two middle ones could both move sideways, or neither forwards.
    ['black', 'C3-4', 'Ký pháp mơ hồ, không rõ quân nào: "C3-4"'],
    ['black', 'C3.1', 'Không tính được nước hợp lệ cho "C3.1"'],
  ];
  for (const [side, notation, want] of cases) {
    const result = applyNotation(board, notation, side);
    if (typeof want === 'string') assert.deepEqual(result, { ok: false, reason: want }, notation);
    else {
      assert.ok(result.ok, notation);
      assert.deepEqual([result.move.from, result.move.to], [sq(want[0]), sq(want[1])], notation);
    }
  }
});
