import test from 'node:test';
import assert from 'node:assert/strict';
import { uciToCoord } from '../xiangqi/uci';
import { squareKey } from '../board/moveSelection';
import type { StackFrame } from '../xiangqi/lineTree';
import { blackFirstRoundsItem, brokenItem, plainItem, twoFootnotesItem } from '../xiangqi/testkit/items';
import { choiceTargetFrames } from '../reader/studyKeys';
import { rowsFromFen } from '../xiangqi/testkit/lines';
import {
  buildSolutionLine,
  humanSidesForFirstMover,
  toggleSolveHumanSide,
  trainerBranchChoices,
  trainerForkReturn,
  type HumanSides,
  type SolutionLine,
} from './solutionLine';
import {
  checkKingSquare,
  initialTrainer,
  isAtFork,
  isUserTurn,
  moveDests,
  needsProgramMove,
  playMove,
  programMove,
  revealMove,
  type TrainerState,
} from './solveTrainer';

const MAIN: StackFrame[] = [{ type: 'main' }];
const sq = (uci: string) => uciToCoord(uci)!;

/** A drill of one line, with the program's replies played at once. */
function drill(line: SolutionLine, humans: HumanSides, hasChoices = false, startAtEnd = false) {
  let s: TrainerState = initialTrainer(line, startAtEnd, hasChoices);
  const reply = () => {
    while (needsProgramMove(line, s, humans)) s = programMove(line, s, humans, hasChoices);
  };
  reply();
  return {
    get state() {
      return s;
    },
    /** A move made on the board, given in UCI form. */
    move(uci: string) {
      s = playMove(line, s, humans, sq(uci.slice(0, 2)), sq(uci.slice(2)), hasChoices);
      reply();
      return s;
    },
    /** The squares the board may move the piece on `square` to. */
    dests(square: string) {
      return moveDests(line, s, humans).get(squareKey(sq(square)));
    },
    reveal() {
      s = revealMove(line, s, humans, hasChoices);
      reply();
      return s;
    },
  };
}

test("a line whose first move is black's: the user plays black and the program answers for red", () => {
  const line = buildSolutionLine(blackFirstRoundsItem(), 0, MAIN)!;
  assert.equal(line.solverSide, 'black');
  assert.equal(line.startState.sideToMove, 'black');
  assert.deepEqual(
    line.halfMoves.map((h) => h.side),
    ['black', 'red', 'black'],
  );
  const humans = humanSidesForFirstMover(line.solverSide);
  assert.deepEqual(humans, { red: false, black: true });

  const d = drill(line, humans);
  assert.ok(isUserTurn(line, d.state, humans));
  // The board may move the user's pieces to their legal squares only.
  assert.ok(d.dests('h9')!.some((t) => t.col === sq('g7').col && t.row === sq('g7').row));
  assert.ok(!d.dests('h9')!.some((t) => t.col === sq('h5').col && t.row === sq('h5').row));
  assert.ok(d.dests('b9'));
  // A red piece is not the user's to move.
  assert.equal(d.dests('h2'), undefined);
  // An illegal move costs nothing.
  const before = d.state;
  d.move('h9h5');
  assert.equal(d.state, before);
  // A legal move that is not the book's is a mistake, the board unchanged.
  d.move('b9c7');
  assert.deepEqual([d.state.status, d.state.mistakes, d.state.ply], ['wrong', 1, 0]);
  // The book's move; the program replies for red, and "wrong" gives way.
  d.move('h9g7');
  assert.deepEqual([d.state.status, d.state.ply], ['solving', 2]);
  d.move('i9h9');
  assert.deepEqual([d.state.status, d.state.mistakes, d.state.hintsUsed], ['solved', 1, 0]);
});

test("playing both sides: the program makes no move and every half-move is the user's", () => {
  const line = buildSolutionLine(plainItem(), 0, MAIN)!;
  const humans = { red: true, black: true };
  const d = drill(line, humans);
  const ucis = ['h2e2', 'h9g7', 'h0g2', 'i9h9', 'i0h0', 'b9c7'];
  for (const [i, uci] of ucis.entries()) {
    assert.equal(needsProgramMove(line, d.state, humans), false);
    d.move(uci);
    assert.equal(d.state.ply, i + 1);
  }
  assert.equal(d.state.status, 'solved');
});

test("reveal plays the book's move and counts a hint; only on the user's turn", () => {
  const line = buildSolutionLine(plainItem(), 0, MAIN)!;
  const humans = { red: true, black: false };
  const d = drill(line, humans);
  d.move('h2h4'); // legal, not the book's
  d.reveal();
  assert.deepEqual([d.state.ply, d.state.hintsUsed, d.state.mistakes, d.state.status], [2, 1, 1, 'solving']);
  const solved = drill(line, humans);
  for (const uci of ['h2e2', 'h0g2', 'i0h0']) solved.move(uci);
  assert.equal(solved.state.status, 'solved');
  assert.equal(revealMove(line, solved.state, humans, false), solved.state);
});

test('at the end of a main line with two footnotes: no completion, a branch picked, and back to the fork', () => {
  const item = twoFootnotesItem();
  const line = buildSolutionLine(item, 0, MAIN)!;
  const choices = trainerBranchChoices(item, 0, MAIN);
  assert.deepEqual(
    choices.map((c) => c.label),
    ['a', 'b'],
  );
  const humans = humanSidesForFirstMover(line.solverSide);
  const d = drill(line, humans, true);
  for (const uci of ['h2e2', 'h0g2']) d.move(uci);
  assert.equal(d.state.ply, line.halfMoves.length);
  assert.notEqual(d.state.status, 'solved');
  assert.ok(isAtFork(line, d.state, true));
  assert.equal(isUserTurn(line, d.state, humans), false);

  // The second branch, drilled from where it leaves the main line.
  const branch = choiceTargetFrames(MAIN, choices[1]);
  assert.deepEqual(branch, [{ type: 'main' }, { type: 'footnote', footnoteId: 'b' }]);
  const bLine = buildSolutionLine(item, 0, branch)!;
  assert.deepEqual(bLine.startState.board, line.states[line.states.length - 1].board);
  assert.deepEqual(trainerBranchChoices(item, 0, branch), []);
  const b = drill(bLine, humanSidesForFirstMover(bLine.solverSide));
  for (const uci of ['b0c2', 'i0h0']) b.move(uci);
  assert.deepEqual([b.state.status, b.state.mistakes], ['solved', 0]);

  assert.deepEqual(trainerForkReturn(item, 0, branch), MAIN);
  assert.equal(trainerForkReturn(item, 0, MAIN), null);
  // Back at the fork the main line is shown at its end, waiting for a choice.
  const back = drill(line, humans, true, true);
  assert.equal(back.state.ply, line.halfMoves.length);
  assert.ok(isAtFork(line, back.state, true));
});

test('a line stops before a half-move that cannot be replayed, and can still be solved', () => {
  const line = buildSolutionLine(brokenItem(), 0, MAIN)!;
  assert.deepEqual(
    line.halfMoves.map((h) => h.notation),
    ['P2.9', 'M8.7'],
  );
  const d = drill(line, { red: true, black: false });
  d.move('h2e2');
  assert.equal(d.state.status, 'solved');
  assert.equal(buildSolutionLine(brokenItem(), 0, [{ type: 'method', methodId: 9 }]), null);
});

test('side toggles refuse to turn off the only side played', () => {
  const cases: [HumanSides, 'red' | 'black', HumanSides][] = [
    [{ red: true, black: false }, 'red', { red: true, black: false }],
    [{ red: true, black: false }, 'black', { red: true, black: true }],
    [{ red: true, black: true }, 'red', { red: false, black: true }],
    [{ red: false, black: true }, 'black', { red: false, black: true }],
  ];
  for (const [from, side, to] of cases) assert.deepEqual(toggleSolveHumanSide(from, side), to);
});

test('the king in check is marked while solving', () => {
  // Black's king stands in the chariot's file and steps aside.
  const fen = '3k5/9/9/9/3R5/9/9/9/9/5K3 b - - 0 1';
  const item = {
    ...plainItem(),
    initialFen: fen,
    mainline: { label: 'm', endsAtFigure: 0, moves: rowsFromFen(fen, 1, ['d9e9']).rows },
  };
  const line = buildSolutionLine(item, 0, MAIN)!;
  const humans = humanSidesForFirstMover(line.solverSide);
  const d = drill(line, humans);
  assert.deepEqual(checkKingSquare(line, d.state), sq('d9'));
  d.move('d9e9');
  assert.equal(d.state.status, 'solved');
  assert.equal(checkKingSquare(line, d.state), null);
});
