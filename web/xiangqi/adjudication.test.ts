import test from 'node:test';
import assert from 'node:assert/strict';
import { boardFromFen, initialBoard, otherSide, type Side } from './board';
import {
  SIXTY_MOVE_PLIES,
  adjudicateRules,
  nonRepeatingMoves,
  perpetualCheckForcedLoss,
  positionCounts,
  positionKey,
  wouldRepeatThirdTime,
} from './adjudication';
import { legalMovesFor, type FromTo } from './moves';
import { parseUciMove } from './uci';

const moves = (...ucis: string[]): FromTo[] => ucis.map((u) => parseUciMove(u)!);
const cycle = (n: number, ...ucis: string[]) => moves(...Array.from({ length: n }, (_, i) => ucis[i % ucis.length]));

test('positionKey', () => {
  const key = positionKey(initialBoard(), 'black');
  assert.equal(key.length, 92);
  assert.equal(key.slice(0, 2 + 9), 'b|RNBAKABNR');
  assert.equal(key.slice(2 + 9 * 9), 'rnbakabnr');
  assert.ok(positionKey(initialBoard(), 'red').startsWith('w|'));
});

// Two chariots shuffling beside the kings: never a capture, never a check.
const SHUFFLE = '3k4r/9/9/9/9/9/9/9/9/R3K4';
const SHUFFLE_MOVES = ['a0a1', 'i9i8', 'a1a0', 'i8i9'];

test('the sixty-move rule counts plies since the last capture and comes before repetition', () => {
  const board = boardFromFen(SHUFFLE);
  assert.equal(SIXTY_MOVE_PLIES, 120);
  assert.deepEqual(adjudicateRules(board, 'red', cycle(119, ...SHUFFLE_MOVES)), { kind: 'draw', reason: 'repetition' });
  assert.deepEqual(adjudicateRules(board, 'red', cycle(120, ...SHUFFLE_MOVES)), { kind: 'draw', reason: 'sixtyMove' });
  const withCapture = boardFromFen('3k4r/9/9/9/9/9/9/9/p8/R3K4');
  const afterCapture = (quiet: number) => [...moves('a0a1', 'i9i8'), ...cycle(quiet, 'a1a0', 'i8i9', 'a0a1', 'i9i8')];
  // The capture is the first ply; the second ply is the first quiet one.
  assert.notDeepEqual(adjudicateRules(withCapture, 'red', afterCapture(118)), { kind: 'draw', reason: 'sixtyMove' });
  assert.deepEqual(adjudicateRules(withCapture, 'red', afterCapture(119)), { kind: 'draw', reason: 'sixtyMove' });
});

// Red's chariot checks the black king on every move while the king walks e8 <-> e9.
const PERPETUAL = '4k4/R8/9/9/9/9/9/9/9/5K3';
const PERPETUAL_MOVES = ['a8a9', 'e9e8', 'a9a8', 'e8e9'];
// Both sides check on every move (the line is not legal play; adjudication only looks at squares).
const MUTUAL = 'R4k3/9/9/9/9/9/9/9/9/3K4r';
const MUTUAL_MOVES = ['a9b9', 'i0h0', 'b9a9', 'h0i0'];

test('repetition and perpetual check', () => {
  const cases: [string, string, Side, FromTo[], unknown][] = [
    ['a position seen twice: nothing yet', PERPETUAL, 'red', cycle(4, ...PERPETUAL_MOVES), null],
    [
      'the third time with red checking every move',
      PERPETUAL,
      'red',
      cycle(8, ...PERPETUAL_MOVES),
      { kind: 'perpetualLoss', loser: 'red' },
    ],
    ['both checking every move', MUTUAL, 'red', cycle(8, ...MUTUAL_MOVES), { kind: 'draw', reason: 'repetition' }],
    ['nobody checking', SHUFFLE, 'red', cycle(8, ...SHUFFLE_MOVES), { kind: 'draw', reason: 'repetition' }],
    ['no moves', SHUFFLE, 'red', [], null],
  ];
  for (const [name, fen, side, list, verdict] of cases) {
    assert.deepEqual(adjudicateRules(boardFromFen(fen), side, list), verdict, name);
  }
});

test('positionCounts, wouldRepeatThirdTime and nonRepeatingMoves', () => {
  const board = boardFromFen(SHUFFLE);
  const played = cycle(4, ...SHUFFLE_MOVES);
  const counts = positionCounts(board, 'red', played);
  assert.equal(counts.get(positionKey(board, 'red')), 2);
  assert.equal(counts.size, 4);
  // The position after a0a1 has occurred once: a third time needs two.
  assert.equal(wouldRepeatThirdTime(counts, board, { col: 0, row: 0 }, { col: 0, row: 1 }, 'red'), false);
  const twice = positionCounts(board, 'red', cycle(8, ...SHUFFLE_MOVES));
  assert.equal(wouldRepeatThirdTime(twice, board, { col: 0, row: 0 }, { col: 0, row: 1 }, 'red'), true);
  assert.equal(
    wouldRepeatThirdTime(twice, board, { col: 4, row: 4 }, { col: 4, row: 5 }, 'red'),
    false,
    'an empty from square',
  );

  const legal = legalMovesFor(board, 'red');
  assert.equal(nonRepeatingMoves(new Map(), board, 'red'), null, 'nothing repeats');
  const filtered = nonRepeatingMoves(twice, board, 'red');
  assert.deepEqual(
    filtered,
    legal.filter((m) => !(m.from.col === 0 && m.from.row === 0 && m.to.col === 0 && m.to.row === 1)),
  );

  const all = new Map<string, number>();
  for (const { from, to } of legal) {
    const after = board.map((r) => r.slice());
    after[to.row][to.col] = after[from.row][from.col];
    after[from.row][from.col] = null;
    all.set(positionKey(after, otherSide('red')), 2);
  }
  assert.equal(nonRepeatingMoves(all, board, 'red'), null, 'every move repeats');
  const stalemate = boardFromFen('3k5/4P4/3P5/9/9/9/9/9/9/4K4');
  assert.equal(nonRepeatingMoves(all, stalemate, 'black'), null, 'no legal move');
});

test('a side whose every move loses by perpetual check loses', () => {
  // Red: king f0 boxed in by black chariots, a horse on a9 whose only move (to b7)
  // checks the black king on d8, and an advisor on b9 that cannot move.
  const position = 'NA7/3k5/9/9/4r4/9/9/9/8r/5K3';
  const board = boardFromFen(position);
  assert.deepEqual(
    legalMovesFor(board, 'red').map(({ from, to }) => [from, to]),
    [
      [
        { col: 0, row: 9 },
        { col: 1, row: 7 },
      ],
    ],
  );
  // The horse goes out with check and is put back, twice.
  const history = moves('a9b7', 'b7a9', 'a9b7', 'b7a9');
  assert.deepEqual(perpetualCheckForcedLoss(board, 'red', history), { kind: 'perpetualLoss', loser: 'red' });
  assert.equal(perpetualCheckForcedLoss(board, 'red', history.slice(0, 2)), null, 'one more check is still allowed');
  assert.equal(perpetualCheckForcedLoss(initialBoard(), 'red', []), null);
  assert.equal(
    perpetualCheckForcedLoss(boardFromFen('3k5/R8/9/9/9/9/9/9/9/3RK4'), 'black', []),
    null,
    'no legal move at all',
  );
});
