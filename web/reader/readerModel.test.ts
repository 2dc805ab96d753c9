import test from 'node:test';
import assert from 'node:assert/strict';
import type { Cuc } from '../xiangqi/cuc';
import { countHalfMoves, resolveStack, type NavState, type StackFrame } from '../xiangqi/lineTree';
import { moveToUci } from '../xiangqi/uci';
import { boardToFen } from '../xiangqi/fen';
import {
  buildPlayParamsFromState,
  canGoNext,
  deriveReaderView,
  forwardEndNav,
  isAtBranchEnd,
  nextNav,
  pickChoiceTarget,
  playStateFromView,
  rewindNav,
  stepBackNav,
} from './readerModel';
import { blackFirstRoundsItem, brokenItem, twoFootnotesItem, variantsItem } from '../xiangqi/testkit/items';

const MAIN: StackFrame = { type: 'main' };
const fn = (footnoteId: string): StackFrame => ({ type: 'footnote', footnoteId });
const v = (label: string): StackFrame => ({ type: 'variant', label });
const m = (methodId: number): StackFrame => ({ type: 'method', methodId });
const at = (stack: StackFrame[], step: number): NavState => ({ cuocIdx: 0, stack, step });
const view = (item: Cuc, nav: NavState) => deriveReaderView(item, nav)!;
const uci = (mv: { from: { col: number; row: number }; to: { col: number; row: number } } | null | undefined) =>
  mv ? moveToUci(mv.from, mv.to) : null;

test('a last row with two playable footnotes offers two choices and "next" waits', () => {
  const item = twoFootnotesItem();
  const end = view(item, at([MAIN], 4));
  assert.deepEqual(
    end.branchChoices.map((c) => [c.kind, c.label]),
    [
      ['footnote', 'a'],
      ['footnote', 'b'],
    ],
  );
  assert.equal(end.showBranchPicker, true);
  assert.equal(end.choosingBeforeEnter, true);
  assert.equal(canGoNext(at([MAIN], 4), end), true, 'drawn as "Choose a branch"');
  assert.equal(nextNav(at([MAIN], 4), end), null, 'pressing it does nothing among two');
  assert.deepEqual(pickChoiceTarget(at([MAIN], 4), end.branchChoices[0]), { stack: [MAIN, fn('a')], step: 1 });
  // Before the end nothing is offered.
  assert.equal(view(item, at([MAIN], 3)).showBranchPicker, false);
});

test('a single-line footnote whose last row branches again offers that branch at its end', () => {
  const item = twoFootnotesItem();
  const end = view(item, at([MAIN, fn('a')], 2));
  assert.deepEqual(
    end.branchChoices.map((c) => [c.kind, c.label]),
    [['footnote', 'n']],
  );
  assert.equal(end.choosingBeforeEnter, false, 'only main and method lines wait before entering');
  assert.deepEqual(nextNav(at([MAIN, fn('a')], 2), end), { stack: [MAIN, fn('a'), fn('n')], step: 1 });
  assert.equal(view(item, at([MAIN, fn('a'), fn('n')], 2)).showBranchPicker, false);
});

test('variants: step 0 shows the branch point, picking enters at the choice step, nested footnotes offer theirs', () => {
  const item = variantsItem();
  const restudied = view(item, at([MAIN, fn('v'), v('1')], 0));
  assert.deepEqual(
    restudied.branchChoices.map((c) => [c.kind, c.label]),
    [
      ['variant', '1'],
      ['variant', '2'],
    ],
  );
  assert.equal(restudied.choosingBeforeEnter, true);
  const mainEnd = resolveStack(item, 0, [MAIN, fn('v')]).startState;
  assert.deepEqual(restudied.board, mainEnd.board);
  assert.equal(uci(restudied.lastMove), 'i9h9', 'the half-move before the branch point');
  assert.deepEqual(pickChoiceTarget(at([MAIN, fn('v'), v('1')], 0), restudied.branchChoices[1]), {
    stack: [MAIN, fn('v'), v('2')],
    step: 1,
  });

  const v1End = view(item, at([MAIN, fn('v'), v('1')], 2));
  assert.deepEqual(
    v1End.branchChoices.map((c) => [c.kind, c.label, c.footnoteId]),
    [
      ['variant', '1', 'x'],
      ['variant', '2', 'x'],
    ],
  );
  assert.deepEqual(pickChoiceTarget(at([MAIN, fn('v'), v('1')], 2), v1End.branchChoices[1]), {
    stack: [MAIN, fn('v'), v('1'), fn('x'), v('2')],
    step: 1,
  });

  // Main end: the black-side footnote and the variants, then both methods.
  const end = view(item, at([MAIN], 4));
  assert.deepEqual(
    end.branchChoices.map((c) => [c.kind, c.label]),
    [
      ['footnote', 'k'],
      ['variant', '1'],
      ['variant', '2'],
      ['method', 'Cách 1'],
      ['method', 'Cách 2 phản công'],
    ],
  );
});

test('a black-side footnote starts after red’s half of its step', () => {
  const item = variantsItem();
  const line = resolveStack(item, 0, [MAIN, fn('k')]);
  assert.equal(line.startState.moves.length, 3);
  assert.equal(line.moves[0].red, null);
  const first = view(item, at([MAIN, fn('k')], 1));
  assert.equal(first.lastHalfSide, 'black');
  assert.equal(uci(first.currentMove), 'b9c7');
});

test('"previous", "Home" and "End" follow the tree', () => {
  const item = variantsItem();
  const cases: [string, NavTarget | null, NavTarget | null][] = [
    [
      'first move of a variant back to the fork',
      stepBackNav(item, at([MAIN, fn('v'), v('2')], 1)),
      { stack: [MAIN], step: 4 },
    ],
    ['first move of a method back to the main end', stepBackNav(item, at([m(1)], 1)), { stack: [MAIN], step: 4 }],
    ['main line start: nowhere', stepBackNav(item, at([MAIN], 0)), null],
    ['inside a line: one back', stepBackNav(item, at([MAIN], 3)), { stack: [MAIN], step: 2 }],
    [
      'Home in a variant: the parent line’s end',
      rewindNav(item, at([MAIN, fn('v'), v('1'), fn('x'), v('2')], 2)),
      { stack: [MAIN, fn('v'), v('1')], step: 2 },
    ],
    ['Home in a method: its start', rewindNav(item, at([m(2)], 2)), { stack: [m(2)], step: 0 }],
    [
      'End: the last variant at every fork',
      forwardEndNav(item, at([MAIN], 0)),
      { stack: [MAIN, fn('v'), v('2')], step: 2 },
    ],
    [
      'End inside the first variant',
      forwardEndNav(item, at([MAIN, fn('v'), v('1')], 0)),
      { stack: [MAIN, fn('v'), v('1'), fn('x'), v('2')], step: 2 },
    ],
  ];
  for (const [name, got, want] of cases) assert.deepEqual(got, want, name);
  assert.equal(view(item, at([MAIN], 0)).canStepBack, false);
  assert.equal(view(item, at([MAIN, fn('v'), v('2')], 1)).canStepBack, true);
});
type NavTarget = { stack: StackFrame[]; step: number };

test('a stack that no longer fits the item shows the main line', () => {
  const item = twoFootnotesItem();
  const shown = view(item, at([MAIN, fn('gone'), v('9')], 2));
  assert.deepEqual(shown.shownStack, [MAIN]);
  assert.equal(shown.maxStep, 4);
  assert.equal(shown.state.moves.length, 2);
  assert.equal(isAtBranchEnd(item, 0, [MAIN, fn('gone')], 9), false);
  assert.equal(isAtBranchEnd(item, 0, [MAIN], 4), true);
});

test('black moves first and only the first round of a two-game item is read', () => {
  const item = blackFirstRoundsItem();
  const first = view(item, at([MAIN], 1));
  assert.equal(first.lastHalfSide, 'black');
  assert.equal(first.maxStep, 3);
  assert.equal(uci(first.currentMove), 'h9g7');
});

test('recorded squares win over the text; an unreplayable half-move holds the position while steps go on', () => {
  const item = brokenItem();
  const one = view(item, at([MAIN], 1));
  assert.equal(uci(one.currentMove), 'h2e2');
  assert.equal(one.maxStep, countHalfMoves(item.mainline.moves));
  const stuck = view(item, at([MAIN], 3));
  assert.equal(stuck.state.moves.length, 2);
  assert.equal(uci(stuck.lastMove), 'h9g7');
  assert.deepEqual(view(item, at([MAIN], 4)).state, stuck.state);
});

test('play from here: the branch point with the first choice’s side, else the position on show', () => {
  const item = twoFootnotesItem();
  const end = view(item, at([MAIN], 4));
  const params = buildPlayParamsFromState(playStateFromView(end), { title: 'T' });
  assert.equal(params.fen, boardToFen(end.branchPoint!, 'red'));
  assert.equal(params.title, 'T');
  const mid = view(item, at([MAIN], 1));
  assert.equal(buildPlayParamsFromState(playStateFromView(mid)).fen.split(' ')[1], 'b');
});
