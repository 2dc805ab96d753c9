// Drilling one line, as pure steps: whose turn it is, what a move on the board
// does (a wrong legal move is a mistake, an illegal one costs nothing), the
// program's replies, the reveal, and when the line counts as solved. The
// board keeps the selection; the trainer gives it the legal moves.
import { destsFromMoves, NO_DESTS, type MoveDests } from '../board/moveSelection';
import type { Side, Square } from '../xiangqi/board';
import { findKing, isInCheck, isMoveLegalForPlay, legalMovesFor } from '../xiangqi/moves';
import { sameMove, type HumanSides, type SolutionLine } from './solutionLine';

export type TrainerStatus = 'solving' | 'wrong' | 'solved';

export type TrainerState = {
  ply: number;
  status: TrainerStatus;
  mistakes: number;
  hintsUsed: number;
};

/** A line at its end with choices waits at a fork; one without is solved. */
export function initialTrainer(line: SolutionLine, startAtEnd: boolean, hasChoices: boolean): TrainerState {
  const state: TrainerState = {
    ply: startAtEnd ? line.halfMoves.length : 0,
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
  return s.ply >= line.halfMoves.length && !hasChoices && s.status !== 'solved' ? { ...s, status: 'solved' } : s;
}

/** One half-move of the book played, by the user, the program or a reveal. */
function advance(
  line: SolutionLine,
  s: TrainerState,
  hasChoices: boolean,
  extra: Partial<TrainerState> = {},
): TrainerState {
  return settle(line, { ...s, ...extra, ply: s.ply + 1, status: 'solving' }, hasChoices);
}

/** The user's move from the board: the book's move advances, another legal one is a mistake. */
export function playMove(
  line: SolutionLine,
  s: TrainerState,
  humans: HumanSides,
  from: Square,
  to: Square,
  hasChoices: boolean,
): TrainerState {
  if (!isUserTurn(line, s, humans)) return s;
  const side = sideToMove(line, s.ply);
  const board = line.states[s.ply].board;
  if (!isMoveLegalForPlay(board, from, to, side).ok) return s;
  if (sameMove(line.halfMoves[s.ply], from, to)) return advance(line, s, hasChoices);
  return { ...s, status: 'wrong', mistakes: s.mistakes + 1 };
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

/** The legal moves of the user's pieces, by square, when it is the user's turn. */
export function moveDests(line: SolutionLine, s: TrainerState, humans: HumanSides): MoveDests {
  if (!isUserTurn(line, s, humans)) return NO_DESTS;
  return destsFromMoves(legalMovesFor(line.states[s.ply].board, sideToMove(line, s.ply)));
}

export function checkKingSquare(line: SolutionLine, s: TrainerState): Square | null {
  if (s.status === 'solved') return null;
  const side = sideToMove(line, s.ply);
  const board = line.states[s.ply].board;
  return isInCheck(board, side) ? findKing(board, side) : null;
}
