import test from 'node:test';
import assert from 'node:assert/strict';
import { PIECES, boardFromFen, cloneBoard, initialBoard, type Board, type Side } from './board';
import { boardToFen } from './fen';
import { hasLegalMove, isCheckmated, isInCheck, isMoveLegalForPlay, legalMovesFor } from './moves';
import { BoardPosition } from './position';
import { literalIsInCheck, literalLegalMoves } from './testkit/literalRules';
import { boardPerft, positionPerft } from './testkit/perft';
import { seededRandom } from './testkit/random';
import { uciToCoord } from './uci';

const sq = (uci: string) => uciToCoord(uci)!;

// Counts from fairy-stockfish's `go perft` (UCI_Variant xiangqi) on the same positions.
const PERFT: { fen: string; counts: Record<number, number> }[] = [
  {
    fen: 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1',
    counts: { 1: 44, 2: 1920, 3: 79666 },
  },
  {
    fen: '1rbaka2R/5r3/6n2/2p1p1p2/4P1bP1/PpC3Bc1/1nPR2P2/2N2AN2/1c2K1p2/2BAC4 w - - 0 1',
    counts: { 1: 49, 2: 2265, 3: 100326 },
  },
  {
    fen: 'r1ba1a3/4kn3/2n1b4/pNp1p1p1p/4c4/6P2/P1P2R2P/1CcC5/9/2BAKAB2 w - - 0 1',
    counts: { 1: 38, 2: 1128, 3: 43929 },
  },
];

test('perft counts through the position and through legalMovesFor match fairy-stockfish', () => {
  for (const { fen, counts } of PERFT) {
    for (const [depth, expected] of Object.entries(counts)) {
      const pos = BoardPosition.fromFen(fen);
      assert.equal(positionPerft(pos, Number(depth)), expected, `${fen} position depth ${depth}`);
      assert.equal(pos.ply, 0);
      assert.equal(boardToFen(pos.board(), pos.side), fen, 'every move taken back');
      const board = boardFromFen(fen);
      assert.equal(boardPerft(board, 'red', Number(depth)), expected, `${fen} board depth ${depth}`);
    }
  }
});

/** The position's answers against the board functions on a copy of its board. */
function assertSameAnswers(pos: BoardPosition, note: string): void {
  const board = pos.board();
  const side = pos.side;
  const moves = legalMovesFor(board, side);
  assert.deepEqual(pos.legalMoves(), moves, note);
  assert.equal(pos.legalMoveCount(), moves.length, note);
  assert.equal(pos.hasLegalMove(), hasLegalMove(board, side), note);
  assert.equal(pos.inCheck(), isInCheck(board, side), note);
  assert.equal(pos.isCheckmated(), isCheckmated(board, side), note);
}

test('a position played forward and taken back answers as the board functions at every ply', () => {
  const rand = seededRandom(5);
  let checks = 0;
  let mates = 0;
  for (let game = 0; game < 12; game++) {
    const pos = BoardPosition.fromBoard(initialBoard(), 'red');
    // The position before each move made.
    const before: string[] = [];
    for (let ply = 0; ply < 160; ply++) {
      assertSameAnswers(pos, `game ${game} ply ${ply}`);
      if (pos.inCheck()) checks++;
      const moves = pos.legalMoves();
      if (moves.length === 0) {
        mates++;
        break;
      }
      const { from, to } = moves[Math.floor(rand() * moves.length)];
      assert.equal(pos.isLegal(from, to), true);
      before.push(boardToFen(pos.board(), pos.side));
      assert.ok(pos.makeMove(from, to));
    }
    while (pos.ply > 0) {
      assert.ok(pos.unmakeMove());
      assert.equal(boardToFen(pos.board(), pos.side), before.pop());
    }
    assert.equal(pos.unmakeMove(), false, 'nothing left to take back');
    assert.equal(boardToFen(pos.board(), pos.side), boardToFen(initialBoard(), 'red'));
  }
  assert.ok(checks > 20, 'the games give check');
  assert.ok(mates > 0, 'and end in mate');
});

test('boards the generator does not model: answers of the board functions, before and after moves', () => {
  const cases: { name: string; board: Board; side: Side }[] = [
    { name: 'two red kings', board: boardFromFen('3k5/9/9/9/9/9/9/9/4K4/3K5'), side: 'red' },
    { name: 'no black king', board: boardFromFen('9/9/9/9/9/9/9/4r4/9/3K5'), side: 'black' },
    { name: 'a cell that is not a piece', board: initialBoard(), side: 'red' },
  ];
  (cases[2].board[4] as unknown[])[4] = 'rock';
  for (const { name, board, side } of cases) {
    const pos = BoardPosition.fromBoard(board, side);
    assertSameAnswers(pos, name);
    const first = pos.legalMoves()[0];
    if (!first) continue;
    assert.ok(pos.makeMove(first.from, first.to));
    assertSameAnswers(pos, `${name}, after a move`);
    assert.ok(pos.unmakeMove());
    assertSameAnswers(pos, `${name}, taken back`);
  }
});

test('taking a king: the position goes on without one and comes back whole', () => {
  // Black left its king open to the red chariot: a set-up board, red to move.
  const fen = '4k4/9/9/9/9/9/9/9/4R4/3K5 w';
  const pos = BoardPosition.fromFen(fen);
  const capture = pos.legalMoves().find(({ to }) => to.col === 4 && to.row === 9);
  assert.ok(capture, 'the chariot may take the king');
  assert.ok(pos.makeMove(capture.from, capture.to));
  assert.equal(pos.side, 'black');
  assert.equal(pos.isCheckmated(), true, 'a side without a king has lost');
  assertSameAnswers(pos, 'without a black king');
  assert.ok(pos.unmakeMove());
  assertSameAnswers(pos, 'king back');
  assert.equal(boardToFen(pos.board(), pos.side), boardToFen(boardFromFen(fen), 'red'));
});

test('makeMove refuses squares that do not allow a move and changes nothing', () => {
  const pos = BoardPosition.fromBoard(initialBoard(), 'red');
  const refused: [string, { col: number; row: number }, { col: number; row: number }][] = [
    ['empty from', sq('e4'), sq('e5')],
    ["the other side's piece", sq('e6'), sq('e5')],
    ['own piece on the target', sq('a0'), sq('a3')],
    ['off the board', sq('a0'), { col: 0, row: -1 }],
    ['not a whole square', { col: 0.5, row: 0 }, sq('a1')],
    ['same square', sq('h2'), sq('h2')],
  ];
  for (const [name, from, to] of refused) {
    assert.equal(pos.makeMove(from, to), false, name);
    assert.equal(pos.ply, 0, name);
    assert.equal(pos.side, 'red', name);
    assert.deepEqual(pos.board(), initialBoard(), name);
  }
  assert.equal(pos.isLegal(sq('h2'), sq('h3')), isMoveLegalForPlay(initialBoard(), sq('h2'), sq('h3'), 'red').ok);
  assert.equal(pos.isLegal(sq('h2'), sq('g3')), false);
});

test('fromFen reads whose turn it is; fromBoard copies the board', () => {
  assert.equal(BoardPosition.fromFen('4k4/9/9/9/9/9/9/9/9/3K5 b - - 0 1').side, 'black');
  assert.equal(BoardPosition.fromFen('4k4/9/9/9/9/9/9/9/9/3K5').side, 'red');
  const board = initialBoard();
  const pos = BoardPosition.fromBoard(board, 'red');
  pos.makeMove(sq('h2'), sq('e2'));
  assert.deepEqual(board, initialBoard(), "the caller's board is not changed");
});

// legalMovesFor and its friends follow the last board they were given, cell by
// cell: every way a caller may change a board between two questions must
// be seen.
test('the board functions see every change made to a board between calls', () => {
  const steps: [string, (b: Board) => void][] = [
    ['a move in place', (b) => ((b[2][7] = null), (b[2][4] = PIECES.red.P))],
    ['the king steps up', (b) => ((b[0][4] = null), (b[1][4] = PIECES.red.Tg))],
    ['a fresh piece value', (b) => (b[9][0] = { type: 'X', side: 'black' })],
    ['a row replaced', (b) => (b[3] = [PIECES.red.C, null, null, null, null, null, null, null, PIECES.red.C])],
    ['a row that is not an array', (b) => ((b as unknown[])[6] = 'oops')],
    ['the row back', (b) => (b[6] = [null, null, null, null, PIECES.black.C, null, null, null, null])],
    ['a second red king', (b) => (b[2][3] = PIECES.red.Tg)],
    ['the newer red king gone', (b) => (b[2][3] = null)],
    ['a black chariot checks the one left', (b) => (b[1][8] = PIECES.black.X)],
    ['a cell that is not a piece', (b) => ((b[5] as unknown[])[5] = { type: 'Q', side: 'red' })],
    ['the cell cleared', (b) => (b[5][5] = null)],
    ['the black king taken', (b) => (b[9][4] = PIECES.red.X)],
    ['the black king back', (b) => (b[9][4] = PIECES.black.Tg)],
    ['a short row', (b) => (b[8] = [null, PIECES.black.X])],
  ];
  const check = (name: string, b: Board) => {
    const copy = cloneBoard(b);
    for (const side of ['red', 'black'] as const) {
      assert.deepEqual(legalMovesFor(b, side), literalLegalMoves(copy, side), `${name}: ${side}`);
      assert.equal(isInCheck(b, side), literalIsInCheck(copy, side), `${name}: ${side} in check`);
      assert.equal(hasLegalMove(b, side), literalLegalMoves(copy, side).length > 0, `${name}: ${side} has a move`);
    }
  };
  // Once on one board alone, once with another board asked about in between,
  // whose cells must not be left behind.
  for (const between of [false, true]) {
    const board = initialBoard();
    check('start', board);
    for (const [name, change] of steps) {
      change(board);
      if (between) legalMovesFor(initialBoard(), 'red');
      check(between ? `${name}, after another board` : name, board);
    }
  }
});
