import test from 'node:test';
import assert from 'node:assert/strict';
import { PIECES, boardFromFen, initialBoard } from './board';
import type { MoveRow } from './cuc';
import {
  applyFromTo,
  freshGameState,
  gameStateFromFen,
  nextSideToMove,
  replay,
  resolveStudyStatus,
  sideToMoveAfter,
  studyDefender,
  studyPositionStatus,
  studyStatusAfterMove,
  type GameState,
} from './gameState';
import type { Move } from './moves';
import { uciToCoord } from './uci';

const sq = (uci: string) => uciToCoord(uci)!;
const pair = (uci: string): [[number, number], [number, number]] => [
  [sq(uci.slice(0, 2)).col, sq(uci.slice(0, 2)).row],
  [sq(uci.slice(2)).col, sq(uci.slice(2)).row],
];

test('game states from FEN', () => {
  assert.deepEqual(freshGameState(), {
    board: initialBoard(),
    capturedRed: [],
    capturedBlack: [],
    moves: [],
    sideToMove: 'red',
  });
  assert.deepEqual(gameStateFromFen(''), freshGameState());
  assert.deepEqual(gameStateFromFen(undefined), freshGameState());
  assert.equal(gameStateFromFen('3k5/9/9/9/9/9/9/9/9/4K4 b - - 0 1').sideToMove, 'black');
  assert.equal(gameStateFromFen('3k5/9/9/9/9/9/9/9/9/4K4').sideToMove, 'red');
  assert.equal(gameStateFromFen('3k5/9/9/9/9/9/9/9/9/4K4 B').sideToMove, 'red');
  const warn = console.warn;
  const warnings: unknown[][] = [];
  console.warn = (...args: unknown[]) => warnings.push(args);
  try {
    assert.deepEqual(gameStateFromFen('not a fen b'), freshGameState());
  } finally {
    console.warn = warn;
  }
  assert.equal(warnings[0][0], 'FEN parse lỗi, fallback initial board:');
});

test('applyFromTo', () => {
  const b = initialBoard();
  const ok = applyFromTo(b, sq('h2'), sq('h9'));
  assert.ok(ok.ok);
  assert.deepEqual({ piece: ok.piece, captured: ok.captured }, { piece: PIECES.red.P, captured: PIECES.black.M });
  assert.deepEqual(b, initialBoard(), 'works on a copy');
  assert.deepEqual(applyFromTo(b, sq('e4'), sq('e5')), { ok: false, reason: 'Không có quân tại (4,4)' });
  assert.deepEqual(applyFromTo(b, sq('a0'), sq('a3')), { ok: false, reason: 'Quân đích cùng bên' });
  assert.deepEqual(applyFromTo(b, sq('a0'), { col: 0, row: -1 }), { ok: false, reason: 'Tọa độ đích ngoài bàn' });
  const flying = applyFromTo(b, sq('a0'), sq('a8'));
  assert.ok(flying.ok, 'no movement rule');
});

test('replay of recorded rows', () => {
  const rows: MoveRow[] = [
    { step: 1, red: 'P2-5', black: 'M8.7' },
    // The recorded squares win over a notation that disagrees.
    { step: 2, red: 'M2.3', black: 'X9.1', redFromTo: pair('b0c2') },
    // Squares naming an empty square fall back to the notation.
    { step: 3, red: 'P5.4', black: null, redFromTo: pair('e5e6') },
    // Squares naming a piece of the other side fall back to the notation too.
    { step: 4, red: null, black: 'P8.7', blackFromTo: pair('e6e5') },
    { step: 5, red: 'Q1.1', black: 'X1.1' },
  ];
  const entries = replay(freshGameState(), rows);
  const brief = entries.map((e) => [
    e.step,
    e.side,
    e.notation,
    e.move ? `${e.move.from.col}${e.move.from.row}-${e.move.to.col}${e.move.to.row}` : e.error,
  ]);
  assert.deepEqual(brief, [
    [1, 'red', 'P2-5', '72-42'],
    [1, 'black', 'M8.7', '79-67'],
    [2, 'red', 'M2.3', '10-22'],
    [2, 'black', 'X9.1', '89-88'],
    [3, 'red', 'P5.4', '42-46'],
    [4, 'black', 'P8.7', '77-70'],
    [5, 'red', 'Q1.1', 'Không parse được ký pháp "Q1.1"'],
    [5, 'black', 'X1.1', '09-08'],
  ]);
  const last = entries[6].state;
  assert.deepEqual(last.capturedBlack, [PIECES.black.C], 'the cannon took the pawn on e6');
  assert.deepEqual(last.capturedRed, [PIECES.red.M], 'the cannon took the horse on h0');
  assert.equal(last.moves.length, 6);
  assert.equal('sideToMove' in last, false);
  assert.equal(entries[6].state, entries[5].state, 'a failed half-move keeps the state');
  assert.equal(entries[7].state.moves.length, 7, 'and the next half-move goes on from it');
  assert.equal(entries[2].move!.notation, 'M2.3');
  assert.equal(entries[2].move!.flags, undefined);
});

test('replay starts from a copy and keeps the side only before any move', () => {
  const start = gameStateFromFen('3k5/9/9/9/9/9/9/9/9/R3K4 b');
  const entries = replay(start, [{ step: 1, red: null, black: 'Tg4/1' }]);
  assert.equal(entries[0].error, 'Không tính được nước hợp lệ cho "Tg4/1"');
  assert.equal(entries[0].state.sideToMove, 'black');
  assert.notEqual(entries[0].state.board, start.board);
  assert.deepEqual(replay(start, []), []);
});

test('whose turn and study status', () => {
  const red = { side: 'red' } as Move;
  const black = { side: 'black' } as Move;
  const state = (moves: Move[], sideToMove?: 'red' | 'black') =>
    ({ ...freshGameState(), moves, sideToMove }) as GameState;
  assert.equal(nextSideToMove(state([], 'black')), 'black');
  assert.equal(nextSideToMove(state([])), 'red');
  assert.equal(nextSideToMove(state([red], 'red')), 'black');
  assert.equal(sideToMoveAfter(state([red]), [red, black]), 'red');
  assert.equal(sideToMoveAfter(state([red]), []), 'black');
  assert.equal(sideToMoveAfter(state([], 'black'), []), 'black');
  assert.equal(studyDefender([], 'black'), 'black');
  assert.equal(studyDefender([red], 'red'), 'black');

  const mate = boardFromFen('3k5/R8/9/9/9/9/9/9/9/3RK4');
  assert.deepEqual(studyPositionStatus(mate, 'black'), { status: 'checkmate', winner: 'red' });
  assert.deepEqual(studyStatusAfterMove(mate, 'red'), { status: 'checkmate', winner: 'red' });
  assert.deepEqual(resolveStudyStatus(mate, [red], 'red'), { status: 'checkmate', winner: 'red' });
  const check = boardFromFen('3k5/9/9/9/9/9/9/9/9/3R1K3');
  assert.deepEqual(studyPositionStatus(check, 'black'), { status: 'check', side: 'black' });
  assert.deepEqual(resolveStudyStatus(check, [], 'red'), { status: 'ongoing' });
});
