// Drilling one line, as pure steps: whose turn it is, what a press on a square
// does (a wrong legal move is a mistake, an illegal one costs nothing), the
// program's replies, the reveal, and when the line counts as solved.
import { getSquare, type Side, type Square } from '../xiangqi/board';
import { findKing, isInCheck, isMoveLegalForPlay } from '../xiangqi/moves';
import { sameMove, type HumanSides, type SolutionLine } from './solutionLine';

export type TrainerStatus = 'solving' | 'wrong' | 'solved';

export type TrainerState = {
  ply: number;
  selected: Square | null;
  status: TrainerStatus;
  mistakes: number;
  hintsUsed: number;
};

/** A line at its end with choices waits at a fork; one without is solved. */
export function initialTrainer(line: SolutionLine, startAtEnd: boolean, hasChoices: boolean): TrainerState {
  const state: TrainerState = {
    ply: startAtEnd ? line.halfMoves.length : 0,
    selected: null,
    status: 'solving',
    mistakes: 0,
    hintsUsed: 0,
  };
  return settle(line, state, hasChoices);
}

export function sideToMove(line: SolutionLine, ply: number): Side {
  return line.halfMoves[ply]?.side ?? line.solverSide;
}

export function isUserTurn(line: SolutionLine, s: TrainerState, humans: HumanSides, replyPending = false): boolean {
  return s.status !== 'solved' && s.ply < line.halfMoves.length && humans[sideToMove(line, s.ply)] && !replyPending;
}

export function isAtFork(line: SolutionLine, s: TrainerState, hasChoices: boolean): boolean {
  return hasChoices && s.ply >= line.halfMoves.length;
}

function settle(line: SolutionLine, s: TrainerState, hasChoices: boolean): TrainerState {
  return s.ply >= line.halfMoves.length && !hasChoices && s.status !== 'solved'
    ? { ...s, status: 'solved', selected: null }
    : s;
}

/** One half-move of the book played, by the user, the program or a reveal. */
function advance(
  line: SolutionLine,
  s: TrainerState,
  hasChoices: boolean,
  extra: Partial<TrainerState> = {},
): TrainerState {
  return settle(line, { ...s, ...extra, ply: s.ply + 1, selected: null, status: 'solving' }, hasChoices);
}

export function pressSquare(
  line: SolutionLine,
  s: TrainerState,
  humans: HumanSides,
  square: Square,
  hasChoices: boolean,
): TrainerState {
  if (!isUserTurn(line, s, humans)) return s;
  const side = sideToMove(line, s.ply);
  const board = line.states[s.ply].board;
  if (s.selected) {
    if (s.selected.col === square.col && s.selected.row === square.row) return { ...s, selected: null };
    if (isMoveLegalForPlay(board, s.selected, square, side).ok) {
      if (sameMove(line.halfMoves[s.ply], s.selected, square)) return advance(line, s, hasChoices);
      return { ...s, status: 'wrong', mistakes: s.mistakes + 1, selected: null };
    }
  }
  const piece = getSquare(board, square.col, square.row);
  return { ...s, selected: piece?.side === side ? { col: square.col, row: square.row } : null };
}

/** The program's half-move, when the side at ply is not the user's. */
export function programMove(
  line: SolutionLine,
  s: TrainerState,
  humans: HumanSides,
  hasChoices: boolean,
): TrainerState {
  if (s.status === 'solved' || s.ply >= line.halfMoves.length || humans[sideToMove(line, s.ply)]) return s;
  return advance(line, s, hasChoices);
}

export function needsProgramMove(line: SolutionLine, s: TrainerState, humans: HumanSides): boolean {
  return s.status !== 'solved' && s.ply < line.halfMoves.length && !humans[sideToMove(line, s.ply)];
}

/** Reveal: the book's half-move played for the user, at the cost of a hint. */
export function revealMove(line: SolutionLine, s: TrainerState, humans: HumanSides, hasChoices: boolean): TrainerState {
  if (!isUserTurn(line, s, humans)) return s;
  return advance(line, s, hasChoices, { hintsUsed: s.hintsUsed + 1 });
}

export function legalTargets(line: SolutionLine, s: TrainerState, humans: HumanSides): Square[] {
  if (!s.selected || !isUserTurn(line, s, humans)) return [];
  const side = sideToMove(line, s.ply);
  const board = line.states[s.ply].board;
  const out: Square[] = [];
  for (let row = 0; row < 10; row++) {
    for (let col = 0; col < 9; col++) {
      if (col === s.selected.col && row === s.selected.row) continue;
      if (isMoveLegalForPlay(board, s.selected, { col, row }, side).ok) out.push({ col, row });
    }
  }
  return out;
}

export function checkKingSquare(line: SolutionLine, s: TrainerState): Square | null {
  if (s.status === 'solved') return null;
  const side = sideToMove(line, s.ply);
  const board = line.states[s.ply].board;
  return isInCheck(board, side) ? findKing(board, side) : null;
}
