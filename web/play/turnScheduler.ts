// When the engine plays: its search starts once the engine is ready and it
// is the engine's turn (after a pause when the engine plays both sides), and
// its move is shown no sooner than a minimum thinking time after the search
// began. An answer that cannot be played halts the engine until the game
// changes.

import { parseUciMove, type Side } from '../xiangqi';
import { ILLEGAL_POSITION_KEY } from './engineSession';
import type { PlayContext } from './playContext';
import { isEngineSide, type EngineSides } from './playPreferences';

export const ENGINE_MIN_THINK_MS = 1500;
export const ENGINE_VS_ENGINE_PAUSE_MS = 1000;

export interface TurnSchedulerHooks {
  /** The coach holds the game (its feedback is shown). */
  paused(): boolean;
  /** The engine's move was played: what the coach noted before it is stale. */
  onEngineMoved(): void;
}

export class TurnScheduler {
  private sides: EngineSides;
  /**
   * Set when the engine refused the position or answered with a move that
   * cannot be played: asking again would only loop, so the engine is left
   * alone until the game changes (undo or new game).
   */
  private halted = false;
  private delayedMove: unknown = null;
  private bothEnginesTimer: unknown = null;
  private bothEnginesKey: string | null = null;

  constructor(
    private readonly ctx: PlayContext,
    sides: EngineSides,
    private readonly hooks: TurnSchedulerHooks,
  ) {
    this.sides = sides;
  }

  get engineSides(): EngineSides {
    return this.sides;
  }

  private get bothEngines(): boolean {
    return this.sides.red && this.sides.black;
  }

  isEngineTurn(): boolean {
    return isEngineSide(this.sides, this.ctx.position.sideToMove);
  }

  /** True when `side`'s moves are the engine's. */
  playsFor(side: Side): boolean {
    return isEngineSide(this.sides, side);
  }

  /** The user changed who the engine plays; a search for a side it no longer plays stops. */
  setSides(sides: EngineSides): void {
    if (sides.red === this.sides.red && sides.black === this.sides.black) return;
    this.sides = { ...sides };
    const { session } = this.ctx;
    if (session.activeKind === 'engine' && !this.isEngineTurn()) {
      session.stopSearch();
      session.setStatus('ready');
    }
  }

  /** The standing rule: the engine searches once it is its turn and nothing holds it. */
  trigger(): void {
    const { session, position } = this.ctx;
    const due =
      session.status === 'ready' &&
      !position.isOver &&
      !this.hooks.paused() &&
      !this.halted &&
      !session.critical &&
      this.isEngineTurn();
    if (!due) {
      this.cancelBothEnginesTimer();
      return;
    }
    if (this.bothEngines) {
      const key = `${position.state.moves.length}|${position.sideToMove}`;
      if (this.bothEnginesTimer !== null && this.bothEnginesKey === key) return;
      this.cancelBothEnginesTimer();
      this.bothEnginesKey = key;
      this.bothEnginesTimer = this.ctx.clock.setTimeout(() => {
        this.bothEnginesTimer = null;
        this.ctx.batch(() => this.request());
      }, ENGINE_VS_ENGINE_PAUSE_MS);
      return;
    }
    this.request();
  }

  /** Asks for the engine's move after the human's, in place of the search that runs. */
  queueAfterHumanMove(): void {
    if (this.isEngineTurn()) this.ctx.session.queueSearch({ kind: 'engine' });
    else this.ctx.session.stopSearch();
  }

  private request(): void {
    const { session, position } = this.ctx;
    const active = session.activeKind;
    if (active === 'engine') return;
    if (active === 'coachAfter' && !session.stopping) return;
    if (position.winner) return;
    if (!position.isLegal()) {
      session.setErrorMessage(ILLEGAL_POSITION_KEY);
      this.halted = true;
      this.ctx.changed();
      return;
    }
    if (active !== null) session.queueSearch({ kind: 'engine' });
    else session.startSearch('engine');
    this.ctx.changed();
  }

  /** The engine's answer: played now, or once the minimum thinking time has passed. */
  schedule(uci: string): void {
    if (this.bothEngines) {
      this.apply(uci);
      return;
    }
    const { clock, session } = this.ctx;
    const began = session.searchStartedAt ?? clock.now();
    const wait = Math.max(0, ENGINE_MIN_THINK_MS - (clock.now() - began));
    if (wait === 0) {
      this.apply(uci);
      return;
    }
    this.cancelDelayedMove();
    this.delayedMove = clock.setTimeout(() => {
      this.delayedMove = null;
      if (session.activeKind === 'engine') this.ctx.batch(() => this.apply(uci));
    }, wait);
  }

  private apply(uci: string): void {
    const { session, position } = this.ctx;
    try {
      const parsed = parseUciMove(uci);
      const built = parsed ? position.build(parsed.from, parsed.to) : null;
      if (!built) {
        // The engine's answer does not fit this position; asking again would
        // get the same answer, so stop and say so.
        this.halt();
        return;
      }
      position.play(built.move, built.after);
      session.clearActive();
      this.hooks.onEngineMoved();
      session.setStatus('ready');
      this.ctx.changed();
    } catch {
      this.halt();
    }
  }

  private halt(): void {
    const { session } = this.ctx;
    session.clearActive();
    session.setStatus('ready');
    session.setErrorMessage(ILLEGAL_POSITION_KEY);
    this.halted = true;
    this.ctx.changed();
  }

  /** The engine found no move for the side to move: it has lost. */
  noMove(): void {
    this.ctx.position.concede();
    this.ctx.changed();
  }

  /** The game changed (undo, new game): the engine may be asked again. */
  resume(): void {
    if (!this.halted) return;
    this.halted = false;
    const { session, position } = this.ctx;
    if (session.errorMessage === ILLEGAL_POSITION_KEY && position.isLegal()) session.setErrorMessage(null);
  }

  /** A new game: the engine may be asked again, whatever it said before. */
  restart(): void {
    this.halted = false;
  }

  cancelDelayedMove(): void {
    if (this.delayedMove !== null) this.ctx.clock.clearTimeout(this.delayedMove);
    this.delayedMove = null;
  }

  private cancelBothEnginesTimer(): void {
    if (this.bothEnginesTimer !== null) this.ctx.clock.clearTimeout(this.bothEnginesTimer);
    this.bothEnginesTimer = null;
    this.bothEnginesKey = null;
  }

  dispose(): void {
    this.cancelDelayedMove();
    this.cancelBothEnginesTimer();
  }
}
