// The line a solve drills: the half-moves of one line of a book item's tree,
// who makes the first of them, the positions between them, what the line aims
// at, and the choices offered where it ends.
import type { Side, Square } from '../xiangqi/board';
import { lineResult, type Cuc, type MoveResult } from '../xiangqi/cuc';
import { nextSideToMove, replay, type GameState } from '../xiangqi/gameState';
import {
  collectAllChoiceArrows,
  collectBranchChoiceArrows,
  forkReturnTarget,
  parentStackBeforeFootnote,
  tryResolveStack,
  variantPickFootnote,
  type ChoiceArrow,
  type StackFrame,
} from '../xiangqi/lineTree';

export type HumanSides = { red: boolean; black: boolean };

export type SolutionHalfMove = { side: Side; from: Square; to: Square; notation: string };

export type SolutionLine = {
  /** The line's start, with the first mover to move. */
  startState: GameState;
  solverSide: Side;
  halfMoves: SolutionHalfMove[];
  result: MoveResult | undefined;
  /** states[k]: the position after k half-moves; states[0] is the start. */
  states: GameState[];
};

export function buildSolutionLine(item: Cuc, cuocIdx: number, stack: StackFrame[]): SolutionLine | null {
  const line = tryResolveStack(item, cuocIdx, stack);
  if (!line) return null;
  const halfMoves: SolutionHalfMove[] = [];
  const after: GameState[] = [];
  // A half-move the board cannot replay ends the line there: the solver can
  // still finish the part that is sound.
  for (const entry of replay(line.startState, line.moves)) {
    if (entry.error || !entry.move) break;
    const m = entry.move;
    halfMoves.push({ side: m.side, from: { ...m.from }, to: { ...m.to }, notation: entry.notation });
    after.push(entry.state);
  }
  const solverSide = halfMoves[0]?.side ?? nextSideToMove(line.startState);
  const startState: GameState = { ...line.startState, moves: [], sideToMove: solverSide };
  return { startState, solverSide, halfMoves, result: lineResult(line.moves), states: [startState, ...after] };
}

/** The choices offered where the stack's line ends; none when the stack does not resolve. */
export function trainerBranchChoices(item: Cuc, cuocIdx: number, stack: StackFrame[]): ChoiceArrow[] {
  const line = tryResolveStack(item, cuocIdx, stack);
  if (!line) return [];
  try {
    // A footnote made only of variants (or one of its variants with no moves)
    // offers the variants; every other line offers the branches of its last row.
    const halfMoves = buildSolutionLine(item, cuocIdx, stack)?.halfMoves.length ?? 0;
    const pick = variantPickFootnote(item, cuocIdx, stack, halfMoves);
    if (pick) return collectBranchChoiceArrows(item, cuocIdx, parentStackBeforeFootnote(stack, pick.id), [pick]);
    return collectAllChoiceArrows(item, cuocIdx, stack, line.moves, line.footnotes);
  } catch {
    return [];
  }
}

/**
 * The choice the program takes by itself where a line ends at a fork: the
 * first (the book's main line) when every choice is a move of a side the
 * person does not play, as a puzzle's equal defences are. Null when the
 * person is to choose.
 */
export function programForkChoice(choices: ChoiceArrow[], humans: HumanSides): ChoiceArrow | null {
  const side = choices[0]?.move.side;
  if (!side || humans[side] || choices.some((c) => c.move.side !== side)) return null;
  return choices[0]!;
}

/** The stack "Back to fork" returns to, or null where there is no fork behind. */
export function trainerForkReturn(item: Cuc, cuocIdx: number, stack: StackFrame[]): StackFrame[] | null {
  return forkReturnTarget(item, cuocIdx, stack)?.stack ?? null;
}

export function humanSidesForFirstMover(side: Side): HumanSides {
  return { red: side === 'red', black: side === 'black' };
}

/** Switches one side; turning off the only side played is refused. */
export function toggleSolveHumanSide(sides: HumanSides, side: Side): HumanSides {
  const next = { ...sides, [side]: !sides[side] };
  return next.red || next.black ? next : sides;
}

export function sameMove(halfMove: Pick<SolutionHalfMove, 'from' | 'to'>, from: Square, to: Square): boolean {
  return (
    halfMove.from.col === from.col &&
    halfMove.from.row === from.row &&
    halfMove.to.col === to.col &&
    halfMove.to.row === to.row
  );
}
