// What the reader shows for a place in an item's line tree, and where each of
// its controls leads. Plain functions over {stack, step}; the hook holds the
// state and the screen draws the result.
import type { Board, Side } from '../xiangqi/board';
import type { Cuc } from '../xiangqi/cuc';
import { boardToFen } from '../xiangqi/fen';
import { nextSideToMove, type GameState } from '../xiangqi/gameState';
import {
  choiceArrowTarget,
  countHalfMoves,
  currentBranchLastVariantTarget,
  isAtLineEnd,
  navChoices,
  navLine,
  navPosition,
  rewindTarget,
  stepBackTarget,
  tryResolveStack,
  type ChoiceArrow,
  type NavState,
  type NavTarget,
  type ResolvedBranch,
  type StackFrame,
} from '../xiangqi/lineTree';
import type { Move } from '../xiangqi/moves';

export const READER_CUOC_INDEX = 0;
export const MAIN_FRAMES: readonly StackFrame[] = Object.freeze([{ type: 'main' }]) as readonly StackFrame[];

export type ReaderView = {
  resolved: ResolvedBranch;
  /** The stack the shown line belongs to: the state's, or the main line when that cannot be resolved. */
  shownStack: StackFrame[];
  maxStep: number;
  atLineEnd: boolean;
  branchChoices: ChoiceArrow[];
  showBranchPicker: boolean;
  choosingBeforeEnter: boolean;
  branchPoint: Board | null;
  branchPickerLastMove: Move | null;
  state: GameState;
  currentMove: Move | null;
  lastHalfSide: Side | null;
  canStepBack: boolean;
  /** The board drawn: the branch point while choosing before entering, else the position at the step. */
  board: Board;
  /** The last-move mark drawn. */
  lastMove: Move | null;
};

export function deriveReaderView(item: Cuc, nav: NavState): ReaderView | null {
  const line = navLine(item, nav);
  if (!line) return null;
  const choices = navChoices(item, nav);
  const position = navPosition(item, nav)!;
  const showBranchPicker = choices.arrows.length > 0;
  const choosingBeforeEnter = showBranchPicker && choices.choosing;
  const branchPoint = showBranchPicker ? choices.board : null;
  const branchPickerLastMove = showBranchPicker ? choices.lastMove : null;
  return {
    resolved: line.line,
    shownStack: line.stack,
    maxStep: line.maxStep,
    atLineEnd: isAtLineEnd(item, nav),
    branchChoices: choices.arrows,
    showBranchPicker,
    choosingBeforeEnter,
    branchPoint,
    branchPickerLastMove,
    state: position.state,
    currentMove: position.move,
    lastHalfSide: position.side,
    canStepBack: stepBackTarget(item, nav.cuocIdx, nav.stack, nav.step) !== null,
    board: choosingBeforeEnter && branchPoint ? branchPoint : position.state.board,
    lastMove: showBranchPicker ? branchPickerLastMove : position.move,
  };
}

/** A line has been read to its end; false when it cannot be resolved. */
export function isAtBranchEnd(item: Cuc, cuocIdx: number, stack: StackFrame[], step: number): boolean {
  const line = tryResolveStack(item, cuocIdx, stack);
  return !!line && step >= countHalfMoves(line.moves);
}

export function pickChoiceTarget(nav: NavState, choice: ChoiceArrow): NavTarget {
  return choiceArrowTarget(nav.stack, choice);
}

export function stepBackNav(item: Cuc, nav: NavState): NavTarget | null {
  return stepBackTarget(item, nav.cuocIdx, nav.stack, nav.step);
}

export function rewindNav(item: Cuc, nav: NavState): NavTarget {
  return rewindTarget(item, nav) ?? { stack: nav.stack, step: 0 };
}

export function forwardEndNav(item: Cuc, nav: NavState): NavTarget {
  return currentBranchLastVariantTarget(item, nav.cuocIdx, nav.stack);
}

/** "Next": the only choice when exactly one is offered, nothing among several, else one step on. */
export function nextNav(nav: NavState, view: ReaderView): NavTarget | null {
  if (view.showBranchPicker) {
    return view.branchChoices.length === 1 ? pickChoiceTarget(nav, view.branchChoices[0]) : null;
  }
  return nav.step < view.maxStep ? { stack: nav.stack, step: Math.min(view.maxStep, nav.step + 1) } : null;
}

export function canGoNext(nav: NavState, view: ReaderView): boolean {
  return view.showBranchPicker || nav.step < view.maxStep;
}

/**
 * The position handed to play against the engine: while choices are offered at
 * a branch point, that board with the current captures and no moves, its side
 * the first choice's; otherwise the position on show.
 */
export function playStateFromView(view: ReaderView): GameState {
  if (view.showBranchPicker && view.branchPoint) {
    const side = view.branchChoices[0]?.move.side ?? nextSideToMove(view.state);
    return { ...view.state, board: view.branchPoint, moves: [], sideToMove: side };
  }
  return view.state;
}

export function buildPlayParamsFromState(
  state: GameState,
  { title }: { title?: string } = {},
): { fen: string; title?: string } {
  const params: { fen: string; title?: string } = { fen: boardToFen(state.board, nextSideToMove(state)) };
  if (title) params.title = title;
  return params;
}

/** Marks and drawn arrows belong to one position; this names it. */
export function positionKey(
  itemId: number | string,
  cuocIdx: number,
  stack: readonly StackFrame[],
  step: number,
): string {
  return [itemId, cuocIdx, step, JSON.stringify(stack)].join(':');
}
