import test from 'node:test';
import assert from 'node:assert/strict';
import { boardFromFen } from './board';
import { sideFromFen } from './fen';
import { parseUciMove } from './uci';
import type { Move } from './moves';
import { buildMove, gameEndAfter, playRefusal, type PlayedLine } from './playRules';

/** Plays `ucis` from `fen` and tries `next`: the refusal it meets and, when played, how the game stands. */
function tryMove(fen: string, ucis: string[], next: string) {
  const startBoard = boardFromFen(fen);
  const startSide = sideFromFen(fen) ?? 'red';
  let board = startBoard;
  let side = startSide;
  const moves: Move[] = [];
  const build = (uci: string) => {
    const p = parseUciMove(uci)!;
    const built = buildMove(board, p.from, p.to, side);
    assert.ok(built, `${uci} is legal`);
    return built;
  };
  for (const uci of ucis) {
    const built = build(uci);
    moves.push(built.move);
    board = built.after;
    side = side === 'red' ? 'black' : 'red';
  }
  const built = build(next);
  const line: PlayedLine = { startBoard, startSide, moves };
  const refusal = playRefusal(line, board, built.move, built.after);
  const end = gameEndAfter({ ...line, moves: [...moves, built.move] }, built.after, side);
  return { refusal, end, move: built.move };
}

const LONE_ROOK = '3k5/9/9/9/9/9/9/9/9/R3K4 w - - 0 1';
const TWO_ROOKS = '4k4/R8/9/9/9/9/9/9/9/1R1K5 w - - 0 1';
const SHUFFLE = ['a0a1', 'd9d8', 'a1a0', 'd8d9', 'a0a1', 'd9d8', 'a1a0'];

test('play refuses a third repetition while another move exists, never a mate', () => {
  const cases: [string, string, string[], string, string | null][] = [
    ['third repetition', LONE_ROOK, SHUFFLE, 'd8d9', 'repetition'],
    ['another move', LONE_ROOK, SHUFFLE, 'd8d7', null],
    ['second time is fine', LONE_ROOK, SHUFFLE.slice(0, 3), 'd8d9', null],
    ['a mating move', TWO_ROOKS, [], 'b0b9', null],
  ];
  for (const [name, fen, line, next, refusal] of cases) assert.equal(tryMove(fen, line, next).refusal, refusal, name);
});

test('the end of the game after a move, whoever made it', () => {
  const mate = tryMove(TWO_ROOKS, [], 'b0b9');
  assert.deepEqual(mate.end, { winner: 'red' });
  assert.ok(mate.move.flags?.includes('check'));
  assert.equal(tryMove(TWO_ROOKS, [], 'b0b8').end, null);
  assert.equal(tryMove(LONE_ROOK, SHUFFLE.slice(0, 3), 'd8d9').end, null);
});
