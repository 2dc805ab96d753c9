// Which sound a newly shown move gets, and when a move counts as new.
import type { Board } from '../xiangqi/board';
import { otherSide } from '../xiangqi/board';
import { isCheckmated, isInCheck, type Move } from '../xiangqi/moves';

export type FeedbackKind = 'move' | 'capture' | 'check' | 'checkmate';

export function kindFromMove(move: Move, board?: Board | null): FeedbackKind {
  if (board) {
    const opponent = otherSide(move.side);
    if (isCheckmated(board, opponent)) return 'checkmate';
    if (isInCheck(board, opponent)) return 'check';
  } else if (move.flags?.includes('check')) {
    return 'check';
  }
  return move.captured ? 'capture' : 'move';
}

export function moveFeedbackKey(move: Move): string {
  return `${move.from.col},${move.from.row}-${move.to.col},${move.to.row}-${move.notation}`;
}

/** What the feedback hook remembers between renders: nothing yet, or the last key. */
export type FeedbackMemory = { key: string } | null;

/**
 * One step of the feedback hook: the first position shown is only
 * remembered; afterwards a move whose key differs plays once.
 */
export function feedbackStep(
  memory: FeedbackMemory,
  move: Move | null | undefined,
): { memory: FeedbackMemory; play: boolean } {
  const key = move ? moveFeedbackKey(move) : '';
  if (memory === null) return { memory: { key }, play: false };
  if (memory.key === key) return { memory, play: false };
  return { memory: { key }, play: move != null };
}
