// The verdicts of a game being played, the same for every move whoever makes
// it: the move's record (notation, capture, flags), the two play filters (no
// third repetition while another move exists, no perpetual check) and the end
// of the game (mate, the draws, perpetual check).
import { getSquare, otherSide, type Board, type Side, type Square } from './board';
import { applyFromTo, type GameState } from './gameState';
import { isCheckmated, isInCheck, isMoveLegalForPlay, legalMovesFor, type Move } from './moves';
import { notationFromMove } from './notation';
import {
  adjudicateRules,
  nonRepeatingMoves,
  perpetualCheckForcedLoss,
  positionCounts,
  wouldRepeatThirdTime,
} from './adjudication';

export type DrawnReason = 'sixtyMove' | 'repetition';

/** How a game ended: a winner, or a draw and why. */
export type GameEnd = { winner: Side } | { drawn: DrawnReason };

/** Why play refuses a move. */
export type MoveRefusal = 'repetition' | 'perpetualCheck';

/** Where a game started and the moves played since. */
export interface PlayedLine {
  startBoard: Board;
  startSide: Side;
  moves: readonly Move[];
}

/** Builds a played move (notation, capture, flags) on the board before it. */
export function buildMove(board: Board, from: Square, to: Square, side: Side): { move: Move; after: Board } | null {
  const piece = getSquare(board, from.col, from.row);
  if (!piece || piece.side !== side) return null;
  const check = isMoveLegalForPlay(board, from, to, side);
  if (!check.ok) return null;
  const applied = applyFromTo(board, from, to);
  if (!applied.ok) return null;
  const captured = applied.captured ?? undefined;
  const flags: ('check' | 'captureAdvisor')[] = [];
  if (isInCheck(applied.newBoard, otherSide(side))) flags.push('check');
  if (captured && captured.type === 'S') flags.push('captureAdvisor');
  const move: Move = {
    side,
    notation: notationFromMove(board, from, to, piece),
    piece,
    from,
    to,
    ...(captured ? { captured } : {}),
    ...(flags.length ? { flags } : {}),
  };
  return { move, after: applied.newBoard };
}

/** The game state once `move`, played on `state`'s board, has left `after`. */
export function appendPlayedMove(state: GameState, move: Move, after: Board): GameState {
  const capturedRed = [...state.capturedRed];
  const capturedBlack = [...state.capturedBlack];
  if (move.captured) (move.side === 'black' ? capturedRed : capturedBlack).push(move.captured);
  return { board: after, capturedRed, capturedBlack, moves: [...state.moves, move], sideToMove: state.sideToMove };
}

/**
 * Why play refuses `move` on `board` (the position after `line`), or null.
 * A mating move is never refused; otherwise a third repetition is refused
 * while another move exists, and a move that makes its side lose by
 * perpetual check is refused.
 */
export function playRefusal(line: PlayedLine, board: Board, move: Move, after: Board): MoveRefusal | null {
  const side = move.side;
  if (isCheckmated(after, otherSide(side))) return null;
  const counts = positionCounts(line.startBoard, line.startSide, [...line.moves]);
  if (
    wouldRepeatThirdTime(counts, board, move.from, move.to, side) &&
    nonRepeatingMoves(counts, board, side) !== null
  ) {
    return 'repetition';
  }
  const verdict = adjudicateRules(line.startBoard, line.startSide, [...line.moves, move]);
  if (verdict?.kind === 'perpetualLoss' && verdict.loser === side) return 'perpetualCheck';
  return null;
}

/**
 * How the game stands once `line`'s last move, by `mover`, has left `board`:
 * mate, a draw, a loss by perpetual check, or a side whose every move would
 * be refused as perpetual check (it has no move the rules allow, so it loses).
 */
export function gameEndAfter(line: PlayedLine, board: Board, mover: Side): GameEnd | null {
  const next = otherSide(mover);
  if (isCheckmated(board, next)) return { winner: mover };
  const verdict = adjudicateRules(line.startBoard, line.startSide, [...line.moves]);
  if (verdict?.kind === 'draw') return { drawn: verdict.reason };
  if (verdict?.kind === 'perpetualLoss') return { winner: otherSide(verdict.loser) };
  if (everyMoveIsPerpetual(line, board, next)) return { winner: mover };
  return null;
}

function everyMoveIsPerpetual(line: PlayedLine, board: Board, side: Side): boolean {
  const counts = positionCounts(line.startBoard, line.startSide, [...line.moves]);
  // Only moves that repeat a position a third time can be perpetual check:
  // a cheap test first, the full verdict only when every move repeats.
  for (const m of legalMovesFor(board, side)) {
    if (!wouldRepeatThirdTime(counts, board, m.from, m.to, side)) return false;
  }
  const verdict = perpetualCheckForcedLoss(line.startBoard, line.startSide, [...line.moves]);
  return verdict?.kind === 'perpetualLoss' && verdict.loser === side;
}
