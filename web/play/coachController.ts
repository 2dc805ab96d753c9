// The coach: before each human move it looks at the position, and after a
// move that differs from its choice it searches the position after it; a
// move that lost enough pauses the game with its feedback until the player
// goes on or takes the better move.

import type { Move, Side } from '../xiangqi';
import { coachFeedbackFor, coachRecordFrom, type CoachFeedback, type CoachRecord } from './coach';
import type { HintPv } from './hints';
import type { PlayContext } from './playContext';
import { FULL_DEPTH } from './playLevels';
import { moveUci } from './playPosition';

export interface CoachControllerHooks {
  /** Shows the better move as the hint. */
  showBetter(move: Move): void;
}

export class CoachController {
  private on: boolean;
  private held = false;
  private shown: CoachFeedback | null = null;
  private record: CoachRecord | null = null;
  private played: Move | null = null;
  /** Moves (as UCI text) of the position the coach last looked at before a human move. */
  private searchedAt: string | null = null;

  constructor(
    private readonly ctx: PlayContext,
    enabled: boolean,
    private readonly hooks: CoachControllerHooks,
  ) {
    this.on = enabled;
  }

  get enabled(): boolean {
    return this.on;
  }

  /** The game waits for the coach (its search after a move, or its feedback). */
  get pause(): boolean {
    return this.held;
  }

  get feedback(): CoachFeedback | null {
    return this.shown;
  }

  setEnabled(enabled: boolean): void {
    if (enabled === this.on) return;
    this.on = enabled;
    if (this.on) return;
    const { session } = this.ctx;
    if (session.activeKind === 'coach' || session.activeKind === 'coachAfter') session.stopSearch();
    this.clear();
  }

  /** The standing rule: on the human's turn the coach looks once at each position. */
  trigger(): void {
    const { session, position } = this.ctx;
    if (
      !this.on ||
      session.status !== 'ready' ||
      position.isOver ||
      this.held ||
      this.ctx.isEngineTurn() ||
      session.activeKind !== null
    ) {
      return;
    }
    const at = position.movesKey;
    if (this.searchedAt === at) return;
    this.searchedAt = at;
    // The coach never speaks about a position the engine cannot take.
    if (!position.isLegal()) return;
    session.clearCoachReading();
    session.startSearch('coach');
  }

  /** The coach's note on the position before `mover`'s move: its latest reading, else the note kept from before. */
  noteBefore(mover: Side): CoachRecord | null {
    if (!this.on) return null;
    const { session, position } = this.ctx;
    const fresh = coachRecordFrom(session.coachInfo, session.coachBestMove, position.state.board, mover);
    if (fresh) return fresh;
    if (this.record && this.record.mover === mover) return this.record;
    return null;
  }

  /**
   * The human played `move` with the coach's `note` from before it: a move
   * other than the coach's is searched after, and the game pauses for the
   * verdict. True when it does.
   */
  judge(note: CoachRecord | null, move: Move): boolean {
    if (!note || note.bestUci === moveUci(move)) {
      this.record = null;
      return false;
    }
    const { session } = this.ctx;
    this.record = note;
    this.played = move;
    this.held = true;
    this.shown = null;
    session.clearCoachInfo();
    if (session.activeKind !== null) session.queueSearch({ kind: 'coachAfter' });
    else session.startSearch('coachAfter');
    return true;
  }

  /** The search after the human's move answered. */
  finishAfter(best: string | null): void {
    const { session, position } = this.ctx;
    session.clearActive();
    const record = this.record;
    const played = this.played;
    const feedback =
      best && record && played ? coachFeedbackFor(record, played, session.coachInfo, position.sideToMove) : null;
    // Feedback keeps the pause until the player has read it.
    if (feedback) this.shown = feedback;
    else this.held = false;
    this.ctx.changed();
  }

  /** A hint's first line is as good a look at the position as the coach's own. */
  readHint(line: HintPv): void {
    if (!this.on) return;
    this.ctx.session.primeCoach({ depth: FULL_DEPTH, scoreCp: line.scoreCp, mate: line.mate, pv: line.uci }, line.uci);
  }

  /** The engine moved: the note on the position before it is stale. */
  forgetNote(): void {
    this.record = null;
    this.ctx.session.clearCoachReading();
  }

  /** Takes the mistake back and shows the coach's better move instead. */
  revealBetter(): void {
    const feedback = this.shown;
    if (!feedback) return;
    const { session, position } = this.ctx;
    if (session.activeKind === 'coachAfter') session.stopSearch();
    position.rebuild(position.state.moves.slice(0, -1));
    this.hooks.showBetter(feedback.bestMove);
    const record = this.record;
    this.clear();
    // The position before the mistake was already looked at: keep that
    // verdict for the next try instead of the evaluation after the mistake.
    this.record = record;
    session.clearCoachReading();
    this.searchedAt = position.movesKey;
    this.ctx.changed();
  }

  /** The game goes on: the pause and its feedback end. */
  clear(): void {
    this.held = false;
    this.shown = null;
    this.record = null;
    this.played = null;
  }

  /** The position was taken back or started over: the coach looks again. */
  restart(): void {
    this.clear();
    this.searchedAt = null;
  }
}
