import test from 'node:test';
import assert from 'node:assert/strict';
import {
  PIECES,
  boardFromFen,
  cloneBoard,
  initialBoard,
  otherSide,
  type Board,
  type PieceType,
  type Side,
  type Square,
} from './board';
import {
  applyValidatedMove,
  findKing,
  hasLegalMove,
  isCheckmated,
  isInCheck,
  isInPalace,
  isMoveLegal,
  isMoveLegalAuditReplay,
  isMoveLegalForPlay,
  isSquareAttacked,
  kingsFaceEachOther,
  legalMovesFor,
} from './moves';
import { literalIsInCheck, literalIsMoveLegal, literalLegalMoves, literalPlayCheck } from './testkit/literalRules';
import { legalBoardAfter } from './importTree';
import {
  copyLinePosition,
  lineMoveLegal,
  loadLinePosition,
  playLineMove,
  undoLineMove,
  type LineMove,
  type LinePosition,
} from './position';
import { boardPerft } from './testkit/perft';
import { seededRandom } from './testkit/random';
import { uciToCoord } from './uci';
import { boardToFen } from './fen';

const sq = (uci: string) => uciToCoord(uci)!;

test('perft from the start position', () => {
  const board = initialBoard();
  assert.equal(boardPerft(board, 'red', 1), 44);
  assert.equal(boardPerft(board, 'red', 2), 1920);
  assert.equal(boardPerft(board, 'red', 3), 79666);
  assert.deepEqual(board, initialBoard(), 'make and unmake leave the board as it was');
});

test('the start position: 44 moves, two cannon captures of horses', () => {
  const moves = legalMovesFor(initialBoard(), 'red');
  const captures = moves.filter(({ to }) => initialBoard()[to.row][to.col]);
  assert.deepEqual(
    captures.map(({ from, to }) => [from, to]),
    [
      [sq('b2'), sq('b9')],
      [sq('h2'), sq('h9')],
    ],
  );
});

function randomPlayPositions(count: number, seed: number): { board: Board; side: Side }[] {
  const rand = seededRandom(seed);
  const out: { board: Board; side: Side }[] = [];
  while (out.length < count) {
    const board = initialBoard();
    let side: Side = 'red';
    for (let ply = 0; ply < 150 && out.length < count; ply++) {
      out.push({ board: board.map((r) => r.slice()), side });
      const moves = legalMovesFor(board, side);
      if (moves.length === 0) break;
      const { from, to } = moves[Math.floor(rand() * moves.length)];
      board[to.row][to.col] = board[from.row][from.col];
      board[from.row][from.col] = null;
      side = otherSide(side);
    }
  }
  return out;
}

// Hand-made positions the generator must also get right: kings, advisors and
// elephants off their usual squares, pawns anywhere, kings that may be captured.
function randomOddBoards(count: number, seed: number): Board[] {
  const rand = seededRandom(seed);
  const types: PieceType[] = ['X', 'M', 'T', 'S', 'P', 'C', 'C'];
  const boards: Board[] = [];
  for (let n = 0; n < count; n++) {
    const board: Board = Array.from({ length: 10 }, () => Array(9).fill(null));
    const free = () => {
      for (;;) {
        const c = Math.floor(rand() * 9);
        const r = Math.floor(rand() * 10);
        if (!board[r][c]) return [c, r] as const;
      }
    };
    for (const side of ['red', 'black'] as const) {
      // Mostly inside the palace, sometimes anywhere.
      if (rand() < 0.8) {
        const r = side === 'red' ? Math.floor(rand() * 3) : 7 + Math.floor(rand() * 3);
        const c = 3 + Math.floor(rand() * 3);
        if (!board[r][c]) board[r][c] = PIECES[side].Tg;
        else board[free()[1]][free()[0]] = PIECES[side].Tg;
      } else {
        const [c, r] = free();
        board[r][c] = PIECES[side].Tg;
      }
    }
    const pieces = 4 + Math.floor(rand() * 20);
    for (let i = 0; i < pieces; i++) {
      const [c, r] = free();
      board[r][c] = PIECES[rand() < 0.5 ? 'red' : 'black'][types[Math.floor(rand() * types.length)]];
    }
    if (findKing(board, 'red') && findKing(board, 'black')) boards.push(board);
  }
  return boards;
}

test('the generator gives the literal moves in the literal order', () => {
  const cases: { board: Board; side: Side }[] = [
    ...randomPlayPositions(2500, 7),
    // A screen in an elephant's eye, a horse's leg and a cannon's line shielding kings.
    ...['9/9/9/9/9/9/9/4k4/3r5/2B2K3', '4k4/4n4/3N5/9/9/9/9/9/9/3K5', '3k5/9/9/9/9/9/9/4r4/9/4K4']
      .map((fen) => boardFromFen(fen))
      .concat(randomOddBoards(500, 11))
      .flatMap((board) => [
        { board, side: 'red' as Side },
        { board, side: 'black' as Side },
      ]),
  ];
  let checks = 0;
  for (const { board, side } of cases) {
    const expected = literalLegalMoves(board, side);
    assert.deepEqual(legalMovesFor(board, side), expected);
    assert.equal(hasLegalMove(board, side), expected.length > 0);
    const inCheck = literalIsInCheck(board, side);
    assert.equal(isInCheck(board, side), inCheck);
    if (inCheck) checks++;
  }
  assert.ok(checks > 50, 'the positions include many checks');
});

test('boards without exactly one king per side use the slow scan', () => {
  const twoKings = boardFromFen('3k5/9/9/9/9/9/9/9/4K4/3K5 w');
  const noBlackKing = boardFromFen('9/9/9/9/9/9/9/4r4/9/3K5 w');
  for (const board of [twoKings, noBlackKing, initialBoard()]) {
    for (const side of ['red', 'black'] as const) {
      assert.deepEqual(legalMovesFor(board, side), literalLegalMoves(board, side));
      assert.equal(isInCheck(board, side), literalIsInCheck(board, side));
    }
  }
  const odd = initialBoard();
  odd[4][4] = { type: 'Z', side: 'red' } as never;
  assert.deepEqual(legalMovesFor(odd, 'red'), literalLegalMoves(odd, 'red'));
});

// Single moves on random positions against the literal rules: mostly moves a
// piece cannot make, then the moves its movement rule allows (some leave the
// own king attacked or the kings facing), plus squares off the board and
// pieces of the wrong side. Verdicts and reasons must match.
function singleMoveCases(board: Board, rand: () => number): [Square, Square][] {
  const pick = (): Square => ({ col: Math.floor(rand() * 9), row: Math.floor(rand() * 10) });
  const cases: [Square, Square][] = [];
  for (let row = 0; row < 10; row++)
    for (let col = 0; col < 9; col++) {
      if (!board[row][col] || rand() < 0.5) continue;
      const from = { col, row };
      cases.push([from, pick()]);
      // Squares near the piece: the moves most pieces can make.
      for (let i = 0; i < 3; i++) {
        const to = { col: col + Math.floor(rand() * 5) - 2, row: row + Math.floor(rand() * 5) - 2 };
        if (to.col >= 0 && to.col < 9 && to.row >= 0 && to.row < 10) cases.push([from, to]);
      }
      cases.push([from, { col, row: Math.floor(rand() * 10) }], [from, { col: Math.floor(rand() * 9), row }]);
    }
  cases.push(
    [pick(), pick()],
    [{ col: -1, row: 3 }, pick()],
    [pick(), { col: 4, row: 10 }],
    [pick(), { col: 4.5, row: 1 }],
  );
  return cases;
}

test('single-move checks give the literal verdicts and reasons', () => {
  const rand = seededRandom(23);
  const positions: Board[] = [
    ...randomPlayPositions(2000, 29).map(({ board }) => board),
    ...randomOddBoards(1500, 31),
    // Boards the generator leaves to the rules stated one by one.
    boardFromFen('3k5/9/9/9/9/9/9/9/4K4/3K5'),
    boardFromFen('9/9/9/9/9/9/9/4r4/9/3K5'),
  ];
  const seen = new Map<string, number>();
  for (const board of positions) {
    const fen = boardToFen(board, 'red');
    for (const [from, to] of singleMoveCases(board, rand)) {
      for (const side of ['red', 'black'] as const) {
        const label = `${fen} ${JSON.stringify([from, to, side])}`;
        const literal = literalIsMoveLegal(board, from, to, side);
        assert.deepEqual(isMoveLegal(board, from, to, side), literal, label);
        const play = literalPlayCheck(board, from, to, side);
        assert.deepEqual(isMoveLegalForPlay(board, from, to, side), play, label);
        const after = legalBoardAfter(board, from, to, side);
        if (!play.ok) assert.equal(after, null, label);
        else {
          const want = board.map((r) => r.slice());
          want[to.row][to.col] = want[from.row][from.col];
          want[from.row][from.col] = null;
          assert.deepEqual(after, want, label);
        }
        const verdict = play.ok ? 'ok' : play.reason;
        seen.set(verdict, (seen.get(verdict) ?? 0) + 1);
      }
    }
  }
  for (const verdict of [
    'ok',
    'Tướng vẫn bị chiếu sau nước đi',
    'Tướng đối mặt (không hợp lệ)',
    'Chân Mã bị cản',
    'Mắt Tượng bị cản',
  ]) {
    assert.ok((seen.get(verdict) ?? 0) > 30, `the sample holds moves with the verdict "${verdict}"`);
  }
});

// The moves a piece on from might make: its row, its file and the squares
// within two steps.
function nearbyTargets(from: Square): Square[] {
  const out: Square[] = [];
  for (let row = 0; row < 10; row++)
    for (let col = 0; col < 9; col++) {
      const near = Math.abs(col - from.col) <= 2 && Math.abs(row - from.row) <= 2;
      if ((near || col === from.col || row === from.row) && !(col === from.col && row === from.row))
        out.push({ col, row });
    }
  return out;
}

test("a reader's line position answers as legalBoardAfter down lines, back and across them", () => {
  const rand = seededRandom(41);
  // Boards that are not ten arrays of nine cells: an empty row left out, holes for empty cells.
  const missingRow = initialBoard() as (Board[number] | undefined)[];
  missingRow[5] = undefined;
  const holes = initialBoard().map((row) => (row.some(Boolean) ? row : Array(9)));
  let spare: LinePosition | undefined;
  for (const start of [initialBoard(), missingRow as Board, holes, ...randomOddBoards(40, 43)]) {
    const given = structuredClone(start);
    // Each reached position: its board from legalBoardAfter and a copy of the line position there.
    let line = loadLinePosition(start, spare);
    const lines: { board: Board; side: Side; at: LinePosition }[] = [
      { board: start, side: 'red', at: copyLinePosition(line) },
    ];
    let current = 0;
    const undo: LineMove = { from: 0, to: 0, captured: null, capturedCode: 0, cellsValid: false };
    for (let step = 0; step < 80; step++) {
      // Mostly the position the last move made, sometimes an earlier one, as a variation would.
      const r = rand();
      if (r >= 0.85) {
        current = Math.floor(rand() * lines.length);
        line = copyLinePosition(lines[current].at);
      }
      const { board, side } = lines[current];
      assert.deepEqual(line.board, cloneBoard(board), `step ${step}: the line position is at its board`);
      const standing: [Square, Square, Board][] = [];
      for (let row = 0; row < 10; row++)
        for (let col = 0; col < 9; col++) {
          if (board[row]?.[col]?.side !== side) continue;
          const from = { col, row };
          for (const to of nearbyTargets(from)) {
            const want = legalBoardAfter(board, from, to, side);
            if (want) standing.push([from, to, want]);
            assert.equal(lineMoveLegal(line, from, to, side), want !== null, JSON.stringify([step, from, to, side]));
          }
        }
      if (standing.length === 0) continue;
      const [from, to, want] = standing[Math.floor(rand() * standing.length)];
      playLineMove(line, from, to, undo);
      assert.deepEqual(line.board, want, JSON.stringify([step, from, to, side]));
      if (rand() < 0.3) {
        // Taken back, as a variation does before its first move, and made again.
        undoLineMove(line, undo);
        assert.deepEqual(line.board, cloneBoard(board), JSON.stringify(['back', step, from, to]));
        for (const [f, t] of standing) assert.ok(lineMoveLegal(line, f, t, side), JSON.stringify(['back', f, t]));
        playLineMove(line, from, to, undo);
      }
      lines.push({ board: want, side: otherSide(side), at: copyLinePosition(line) });
      current = lines.length - 1;
    }
    assert.deepEqual(start, given, 'the start board is left as it was');
    spare = line;
  }
});

// One table of moves and their verdicts: [fen, from, to, side, reason or null].
const RULE_CASES: [string, string, string, Side, string | null][] = [
  // general checks, in order
  ['4k4/9/9/9/9/9/9/9/9/4K4 w', 'e0', 'e0', 'red', 'Điểm đi trùng điểm đến'],
  ['4k4/9/9/9/9/9/9/9/9/4K4 w', 'e2', 'd2', 'red', 'Không có quân tại (4,2)'],
  ['4k4/9/9/9/9/9/9/9/9/4K4 w', 'e9', 'e8', 'red', 'Quân xuất phát không thuộc bên đang đi'],
  ['4k4/9/9/9/9/9/9/9/9/3AK4 w', 'e0', 'd0', 'red', 'Ô đích có quân cùng bên'],
  // chariot
  ['3k5/9/9/9/9/9/9/9/9/R3K4 w', 'a0', 'a9', 'red', null],
  ['3k5/9/9/9/9/9/9/9/9/R3K4 w', 'a0', 'b1', 'red', 'Xe chỉ đi ngang hoặc dọc'],
  ['3k5/9/9/9/9/9/9/9/P8/R3K4 w', 'a0', 'a5', 'red', 'Đường đi của Xe bị chặn'],
  ['3k5/9/9/9/9/9/9/9/9/R3K4 w', 'a0', 'd0', 'red', null],
  // cannon
  ['3k5/9/9/9/9/p8/9/9/9/C3K4 w', 'a0', 'a4', 'red', 'Pháo ăn quân phải nhảy qua đúng 1 quân'],
  ['3k5/p8/9/9/9/p8/9/9/9/C3K4 w', 'a0', 'a8', 'red', null],
  ['3k5/p8/9/9/9/p8/9/p8/9/C3K4 w', 'a0', 'a8', 'red', 'Pháo ăn quân phải nhảy qua đúng 1 quân'],
  ['3k5/9/9/9/9/p8/9/9/9/C3K4 w', 'a0', 'a8', 'red', 'Pháo đi không ăn phải đi thẳng, không chướng'],
  ['3k5/9/9/9/9/p8/9/9/9/C3K4 w', 'a0', 'a3', 'red', null],
  ['3k5/9/9/9/9/9/9/9/9/C3K4 w', 'a0', 'b2', 'red', 'Pháo chỉ đi ngang hoặc dọc'],
  // horse
  ['3k5/9/9/9/9/9/9/9/9/1N2K4 w', 'b0', 'c2', 'red', null],
  ['3k5/9/9/9/9/9/9/9/9/1N2K4 w', 'b0', 'b2', 'red', 'Mã đi hình chữ L (1×2 hoặc 2×1)'],
  ['3k5/9/9/9/9/9/9/9/1P7/1N2K4 w', 'b0', 'c2', 'red', 'Chân Mã bị cản'],
  ['3k5/9/9/9/9/9/9/9/1P7/1N2K4 w', 'b0', 'd1', 'red', null],
  ['3k5/9/9/9/9/9/9/9/9/PNP1K4 w', 'b0', 'd1', 'red', 'Chân Mã bị cản'],
  // elephant
  ['3k5/9/9/9/9/9/9/9/9/2B1K4 w', 'c0', 'e2', 'red', null],
  ['3k5/9/9/9/9/9/9/9/9/2B1K4 w', 'c0', 'd1', 'red', 'Tượng đi chéo 2 ô'],
  ['3k5/9/9/9/9/2B6/9/9/9/4K4 w', 'c4', 'e6', 'red', 'Tượng Đỏ không qua sông'],
  ['2bk5/9/9/9/9/9/9/9/9/4K4 w', 'c9', 'a7', 'black', null],
  ['3k5/9/9/2b6/9/9/9/9/9/4K4 w', 'c6', 'e4', 'black', 'Tượng Đen không qua sông'],
  ['3k5/9/9/9/9/9/9/9/3P5/2B1K4 w', 'c0', 'e2', 'red', 'Mắt Tượng bị cản'],
  // advisor
  ['3k5/9/9/9/9/9/9/9/9/3AK4 w', 'd0', 'e1', 'red', null],
  ['3k5/9/9/9/9/9/9/9/9/3AK4 w', 'd0', 'd1', 'red', 'Sĩ đi chéo 1 ô'],
  ['3k5/9/9/9/9/9/9/9/4A4/4K4 w', 'e1', 'f2', 'red', null],
  ['3k5/9/9/9/9/9/9/5A3/9/4K4 w', 'f2', 'g3', 'red', 'Sĩ không ra khỏi cung'],
  ['3k5/9/9/9/9/9/6A2/9/9/4K4 w', 'g3', 'f2', 'red', 'Sĩ không ở trong cung'],
  // king
  ['3k5/9/9/9/9/9/9/9/9/4K4 w', 'e0', 'e1', 'red', null],
  ['3k5/9/9/9/9/9/9/9/9/4K4 w', 'e0', 'e2', 'red', 'Tướng chỉ đi 1 ô ngang hoặc dọc trong cung'],
  ['3k5/9/9/9/9/9/9/9/9/4K4 w', 'e0', 'f1', 'red', 'Tướng chỉ đi 1 ô ngang hoặc dọc trong cung'],
  ['3k5/9/9/9/9/9/9/9/9/5K3 w', 'f0', 'g0', 'red', 'Tướng không ra khỏi cung'],
  ['3k5/9/9/9/9/9/9/9/9/6K2 w', 'g0', 'f0', 'red', 'Tướng không ở trong cung'],
  // pawn
  ['3k5/9/9/9/9/9/P8/9/9/4K4 w', 'a3', 'a4', 'red', null],
  ['3k5/9/9/9/9/9/P8/9/9/4K4 w', 'a3', 'a2', 'red', 'Tốt không được lùi'],
  ['3k5/9/9/9/9/9/2P6/9/9/4K4 w', 'c3', 'b2', 'red', 'Tốt không được lùi'],
  ['3k5/9/9/9/9/9/2P6/9/9/4K4 w', 'c3', 'b3', 'red', 'Tốt chưa qua sông không được đi ngang'],
  ['3k5/9/9/9/2P6/9/9/9/9/4K4 w', 'c5', 'b5', 'red', null],
  ['3k5/9/9/9/2P6/9/9/9/9/4K4 w', 'c5', 'a5', 'red', 'Tốt đi ngang chỉ 1 lộ'],
  ['3k5/9/9/9/2P6/9/9/9/9/4K4 w', 'c5', 'c7', 'red', 'Tốt tiến chỉ 1 ô theo hướng tiến'],
  ['3k5/9/9/9/2P6/9/9/9/9/4K4 w', 'c5', 'd6', 'red', 'Tốt tiến chỉ 1 ô theo hướng tiến'],
  ['3k5/9/9/9/9/2p6/9/9/9/4K4 w', 'c4', 'c3', 'black', null],
  ['3k5/9/9/9/9/2p6/9/9/9/4K4 w', 'c4', 'b4', 'black', null],
  ['3k5/9/9/2p6/9/9/9/9/9/4K4 w', 'c6', 'c7', 'black', 'Tốt không được lùi'],
  ['3k5/9/9/2p6/9/9/9/9/9/4K4 w', 'c6', 'd6', 'black', 'Tốt chưa qua sông không được đi ngang'],
  // facing kings: the only screen may not leave the file, even capturing
  ['4k4/9/9/9/9/9/9/9/4R4/3rK4 w', 'e1', 'd1', 'red', 'Tướng đối mặt (không hợp lệ)'],
  ['4k4/9/9/9/9/9/9/9/4R4/3rK4 w', 'e1', 'e5', 'red', null],
  ['4k4/9/9/9/9/9/9/9/4R4/3rK4 w', 'e1', 'e9', 'red', null],
  ['3k5/9/9/9/9/9/9/9/9/4K4 w', 'e0', 'd0', 'red', 'Tướng đối mặt (không hợp lệ)'],
];

test('movement rules and their reasons', () => {
  for (const [fen, from, to, side, reason] of RULE_CASES) {
    const board = boardFromFen(fen);
    const check = isMoveLegal(board, sq(from), sq(to), side);
    const label = `${fen} ${from}${to}`;
    if (reason === null) {
      assert.ok(check.ok, `${label}: ${check.ok ? '' : check.reason}`);
      const captured = board[sq(to).row][sq(to).col];
      assert.deepEqual(
        check,
        captured ? { ok: true, from: sq(from), to: sq(to), captured } : { ok: true, from: sq(from), to: sq(to) },
      );
    } else {
      assert.deepEqual(check, { ok: false, reason }, label);
    }
  }
  const board = initialBoard();
  assert.deepEqual(isMoveLegal(board, { col: 9, row: 0 }, sq('a1'), 'red'), {
    ok: false,
    reason: 'Tọa độ xuất phát ngoài bàn',
  });
  assert.deepEqual(isMoveLegal(board, sq('a0'), { col: 0, row: 10 }, 'red'), {
    ok: false,
    reason: 'Tọa độ đích ngoài bàn',
  });
  board[4][4] = { type: 'Q', side: 'red' } as never;
  assert.deepEqual(isMoveLegal(board, sq('e4'), sq('e5'), 'red'), { ok: false, reason: 'Loại quân không hỗ trợ: Q' });
});

test('moves for play refuse leaving the own king attacked', () => {
  const board = boardFromFen('4k4/9/9/9/9/9/9/4r4/9/3K5 w');
  assert.ok(isMoveLegal(board, sq('d0'), sq('e0'), 'red').ok, 'the movement rules allow it');
  assert.deepEqual(isMoveLegalForPlay(board, sq('d0'), sq('e0'), 'red'), {
    ok: false,
    reason: 'Tướng vẫn bị chiếu sau nước đi',
  });
  assert.ok(isMoveLegalForPlay(board, sq('d0'), sq('d1'), 'red').ok);
  assert.deepEqual(isMoveLegalForPlay(board, sq('d0'), sq('c0'), 'red'), {
    ok: false,
    reason: 'Tướng không ra khỏi cung',
  });
});

test('kings facing, palace, findKing and attacked squares', () => {
  assert.equal(kingsFaceEachOther(boardFromFen('4k4/9/9/9/9/9/9/9/9/4K4')), true);
  assert.equal(kingsFaceEachOther(boardFromFen('4k4/9/9/9/4p4/9/9/9/9/4K4')), false);
  assert.equal(kingsFaceEachOther(boardFromFen('3k5/9/9/9/9/9/9/9/9/4K4')), false);
  assert.equal(kingsFaceEachOther(boardFromFen('9/9/9/9/9/9/9/9/9/4K4')), false);
  assert.equal(isInPalace(3, 2, 'red'), true);
  assert.equal(isInPalace(3, 3, 'red'), false);
  assert.equal(isInPalace(5, 7, 'black'), true);
  assert.equal(isInPalace(5, 2, 'black'), false);
  assert.deepEqual(findKing(boardFromFen('4k4/9/9/9/9/9/9/9/4K4/3K5'), 'red'), { col: 3, row: 0 });
  const b = initialBoard();
  assert.equal(isSquareAttacked(b, sq('e2'), 'red'), true);
  assert.equal(isSquareAttacked(b, sq('e5'), 'red'), false);
  assert.equal(isSquareAttacked(b, sq('b9'), 'red'), true, 'cannon over the cannon');
  assert.equal(isSquareAttacked(b, sq('a0'), 'red'), false, 'own pieces are not attacked by their own side');
});

test('check, checkmate and stalemate', () => {
  const cases: [string, string, Side, { check: boolean; mated: boolean }][] = [
    ['start', 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR', 'red', { check: false, mated: false }],
    ['facing kings', '3k5/9/9/9/9/9/9/9/9/3RK4', 'black', { check: true, mated: true }],
    ['chariot check, king escapes', '3k5/9/9/9/9/9/9/9/9/3R1K3', 'black', { check: true, mated: false }],
    ['two chariots mate', '3k5/R8/9/9/9/9/9/9/9/3RK4', 'black', { check: true, mated: true }],
    ['cannon check', '4k4/9/9/9/9/9/4R4/9/4C4/3K5', 'black', { check: true, mated: false }],
    ['horse check', '4k4/9/3N5/9/9/9/9/9/9/3K5', 'black', { check: true, mated: false }],
    ['blocked horse leg is no check', '4k4/3p5/3N5/9/9/9/9/9/9/3K5', 'black', { check: false, mated: false }],
    ['pawn check', '4k4/4P4/9/9/9/9/9/9/9/3K5', 'black', { check: true, mated: false }],
    ['stalemate loses', '3k5/4P4/3P5/9/9/9/9/9/9/4K4', 'black', { check: false, mated: true }],
    ['no king', '9/9/9/9/9/9/9/9/9/4K4', 'black', { check: false, mated: true }],
  ];
  for (const [name, fen, side, want] of cases) {
    const board = boardFromFen(fen);
    assert.equal(isInCheck(board, side), want.check, `${name}: check`);
    assert.equal(isCheckmated(board, side), want.mated, `${name}: mated`);
    assert.equal(isInCheck(board, side), literalIsInCheck(board, side), `${name}: literal check`);
  }
});

test('applyValidatedMove moves in place only when the check passes', () => {
  const board = initialBoard();
  assert.ok(applyValidatedMove(board, sq('h2'), sq('e2'), 'red').ok);
  assert.equal(board[2][4]?.type, 'P');
  assert.equal(board[2][7], null);
  const before = board.map((r) => r.slice());
  assert.deepEqual(applyValidatedMove(board, sq('e2'), sq('e9'), 'red'), {
    ok: false,
    reason: 'Pháo ăn quân phải nhảy qua đúng 1 quân',
  });
  assert.deepEqual(board, before);
  // The audit check lets a chariot fly over pieces and a piece of the wrong side move.
  assert.ok(applyValidatedMove(board, sq('a0'), sq('a5'), 'black', { auditReplay: true }).ok);
  assert.equal(board[5][0]?.type, 'X');
});

test('the audit check', () => {
  const b = initialBoard();
  const cases: [string, string, string | null][] = [
    ['a0', 'a9', null],
    ['b0', 'b1', 'Mã đi hình chữ L (1×2 hoặc 2×1)'],
    ['b0', 'd1', 'Chân Mã bị cản'],
    ['b0', 'c2', null],
    ['a0', 'a3', 'Ô đích có quân cùng bên'],
    ['a1', 'a2', 'Không có quân tại (0,1)'],
  ];
  for (const [from, to, reason] of cases) {
    const check = isMoveLegalAuditReplay(b, sq(from), sq(to));
    assert.deepEqual(check.ok ? null : check.reason, reason, `${from}${to}`);
  }
  assert.deepEqual(isMoveLegalAuditReplay(b, { col: -1, row: 0 }, sq('a1')), {
    ok: false,
    reason: 'Tọa độ xuất phát ngoài bàn',
  });
  assert.deepEqual(isMoveLegalAuditReplay(b, sq('a0'), { col: 0, row: 12 }), {
    ok: false,
    reason: 'Tọa độ đích ngoài bàn',
  });
  assert.deepEqual(isMoveLegalAuditReplay(b, sq('a0'), sq('a9')), {
    ok: true,
    from: sq('a0'),
    to: sq('a9'),
    captured: PIECES.black.X,
  });
});
