// The coach: what it notes about the position before the human moves, and
// its verdict on the move once the position after it has been searched.
import { parseUciMove, buildMove, type Board, type Move, type Side } from '../xiangqi';
import {
  classifyCpLoss,
  coachBeforeFromInfo,
  cpLoss,
  evalRedCp,
  shouldAlertCoach,
  type MoveQuality,
} from '../engine/evalScale';
import type { UciInfo } from '../engine/uciInfo';

export interface CoachFeedback {
  quality: MoveQuality;
  cpLoss: number;
  bestMove: Move;
  playedMove: Move;
}

/** The coach's note on a position before `mover` plays in it. */
export interface CoachRecord {
  evalRedBefore: number;
  bestUci: string;
  bestMove: Move;
  mover: Side;
}

/** The note from the coach's reading of `board`, or null when the reading is too shallow or its move does not fit. */
export function coachRecordFrom(
  info: UciInfo | null,
  bestMove: string | null,
  board: Board,
  mover: Side,
): CoachRecord | null {
  if (!info) return null;
  const before = coachBeforeFromInfo(info, mover, { bestmoveUci: bestMove });
  const parsed = before ? parseUciMove(before.bestUci) : null;
  const built = parsed ? buildMove(board, parsed.from, parsed.to, mover) : null;
  if (!before || !built) return null;
  return { evalRedBefore: before.evalRedBefore, bestUci: before.bestUci, bestMove: built.move, mover };
}

/**
 * The coach's word on `played`, given its note from before the move and the
 * reading of the position after it (`sideToMove` to move): feedback when the
 * move lost enough to stop the player, null when play goes on.
 */
export function coachFeedbackFor(
  record: CoachRecord,
  played: Move,
  after: UciInfo | null,
  sideToMove: Side,
): CoachFeedback | null {
  const evalAfter = after ? evalRedCp(after, sideToMove) : null;
  if (evalAfter === null) return null;
  const loss = cpLoss(record.evalRedBefore, evalAfter, record.mover);
  const quality = classifyCpLoss(loss);
  return shouldAlertCoach(quality) ? { quality, cpLoss: loss, bestMove: record.bestMove, playedMove: played } : null;
}
