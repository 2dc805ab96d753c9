import test from 'node:test';
import assert from 'node:assert/strict';
import { boardFromFen, PIECES } from '../xiangqi/board';
import type { Move } from '../xiangqi/moves';
import { feedbackStep, kindFromMove, moveFeedbackKey, type FeedbackMemory } from './moveFeedbackKind';

const move = (over: Partial<Move> = {}): Move => ({
  side: 'red',
  notation: 'X1.1',
  piece: PIECES.red.X,
  from: { col: 0, row: 0 },
  to: { col: 0, row: 1 },
  ...over,
});

// Black king e9 against a red rook on the e-file: check (f9 is free). With
// rooks on the d- and f-files as well, it is mate.
const CHECK_BOARD = boardFromFen('4k4/9/9/9/9/9/9/9/9/3KR4 b');
const MATE_BOARD = boardFromFen('4k4/9/9/9/3RRR3/9/9/9/9/3K5 b');
const QUIET_BOARD = boardFromFen('4k4/9/9/9/9/9/9/9/9/3K5 b');

test('feedback kinds', () => {
  const cases: [string, Move, ReturnType<typeof boardFromFen> | null, string][] = [
    ['quiet move', move(), QUIET_BOARD, 'move'],
    ['capture', move({ captured: PIECES.black.C }), QUIET_BOARD, 'capture'],
    ['check that captures plays the check sound', move({ captured: PIECES.black.C }), CHECK_BOARD, 'check'],
    ['checkmate wins over check', move({ captured: PIECES.black.C }), MATE_BOARD, 'checkmate'],
    ['no board: the check flag decides', move({ flags: ['check'], captured: PIECES.black.M }), null, 'check'],
    ['no board, no flag: capture', move({ captured: PIECES.black.M }), null, 'capture'],
    ['a board without check ignores a stale flag', move({ flags: ['check'] }), QUIET_BOARD, 'move'],
  ];
  for (const [name, m, board, want] of cases) assert.equal(kindFromMove(m, board), want, name);
});

test('the move key names the squares and the notation', () => {
  assert.equal(
    moveFeedbackKey(move({ from: { col: 7, row: 2 }, to: { col: 4, row: 2 }, notation: 'P2-5' })),
    '7,2-4,2-P2-5',
  );
});

test('when a sound plays: the sequence of moves the board shows', () => {
  const a = move();
  const b = move({ from: { col: 1, row: 0 }, to: { col: 2, row: 2 }, notation: 'M2.3' });
  const cases: [string, (Move | null)[], boolean[]][] = [
    [
      'a screen opened on a position with a last move plays nothing, the next move once',
      [a, b, b],
      [false, true, false],
    ],
    ['a board first shown without a move, then a move', [null, a], [false, true]],
    ['going back to no move is silent, the same move again plays', [a, null, a], [false, false, true]],
    ['the same move object shown again', [a, a, a], [false, false, false]],
  ];
  for (const [name, seq, want] of cases) {
    let memory: FeedbackMemory = null;
    const plays = seq.map((m) => {
      const step = feedbackStep(memory, m);
      memory = step.memory;
      return step.play;
    });
    assert.deepEqual(plays, want, name);
  }
});
