// The game layer behind the play screen. It composes the parts of a play
// session: the position model (playPosition), the turn scheduler that decides
// when the engine plays, the hint and coach controllers, and the engine
// session that runs their searches through the page's engine service. Here
// live the human's moves, undo and new game, and the one immutable snapshot
// that React reads through useSyncExternalStore.
//
// No React here, and time comes from an injected clock, so the whole loop can
// be driven line by line and millisecond by millisecond in tests.

import type { MoveDests } from '../board/moveSelection';
import type { DrawnReason, GameState, Move, Side, Square } from '../xiangqi';
import type { EngineLink } from '../engine/engineLink';
import { engineServiceFor, type EngineService } from '../engine/engineService';
import { connectEngineSession, EngineSession, ILLEGAL_POSITION_KEY, type EngineStatus } from './engineSession';
import type { CoachFeedback } from './coach';
import { CoachController } from './coachController';
import { HintController } from './hintController';
import { REAL_CLOCK, type GameClock, type PlayContext } from './playContext';
import { FULL_DEPTH } from './playLevels';
import { PlayPosition } from './playPosition';
import { DEFAULT_ENGINE_SIDES, type EngineSides } from './playPreferences';
import { TurnScheduler } from './turnScheduler';

export { ENGINE_MIN_THINK_MS, ENGINE_VS_ENGINE_PAUSE_MS } from './turnScheduler';
export { REAL_CLOCK, type GameClock } from './playContext';
export type { CoachFeedback, DrawnReason, EngineLink };

export const NOTICE_MS = 2500;
export const NOTICE_NO_REPETITION = 'play.status.noRepetition';
export const NOTICE_NO_PERPETUAL = 'play.status.noPerpetualCheck';

export interface EngineGameOptions {
  engineSides?: EngineSides;
  searchDepth?: number;
  initialState?: GameState;
  initialSideToMove?: Side;
  coachEnabled?: boolean;
  hintMultiPv?: number | null;
}

export interface EngineGameSnapshot {
  state: GameState;
  sideToMove: Side;
  engineSides: EngineSides;
  /** The human's legal moves by square, while the human may move (the board keeps the selection). */
  moveDests: MoveDests;
  lastMove: Move | null;
  engineStatus: EngineStatus;
  winner: Side | null;
  notice: string | null;
  drawnReason: DrawnReason | null;
  errorMessage: string | null;
  checkKingSquare: Square | null;
  hintMoves: Move[];
  hintMove: Move | null;
  hintLoading: boolean;
  coachPause: boolean;
  coachFeedback: CoachFeedback | null;
  /** Board and side the game started from, for recording it. */
  startFen: string;
}

export class EngineGame {
  private readonly clock: GameClock;
  private readonly position: PlayPosition;
  private readonly session: EngineSession;
  private readonly turns: TurnScheduler;
  private readonly hints: HintController;
  private readonly coach: CoachController;
  private readonly searchDepth: number;
  private service: EngineService | null = null;

  private notice: string | null = null;
  private noticeTimer: unknown = null;
  private dests: { state: GameState; canMove: boolean; dests: MoveDests } | null = null;

  private snapshot: EngineGameSnapshot;
  private listeners = new Set<() => void>();
  private batchDepth = 0;
  private dirty = false;
  private disposed = false;

  constructor(options: EngineGameOptions = {}, clock: GameClock = REAL_CLOCK) {
    this.clock = clock;
    this.searchDepth = options.searchDepth ?? FULL_DEPTH;
    const position = new PlayPosition(options.initialState, options.initialSideToMove);
    this.position = position;
    this.session = new EngineSession({
      currentPosition: () => position.searchPosition(),
      searchDepth: () => this.searchDepth,
      hintMultiPv: () => this.hints.multiPv,
      now: () => this.clock.now(),
      onStatus: () => this.changed(),
      onErrorMessage: () => this.changed(),
      onHintLoading: () => this.changed(),
      onHintDone: (best) => this.batch(() => this.hints.finish(best)),
      onCoachAfterDone: (best) => this.batch(() => this.coach.finishAfter(best)),
      onEngineMove: (uci) => this.batch(() => this.turns.schedule(uci)),
      onNoEngineMove: () => this.batch(() => this.turns.noMove()),
      onCancelDelayedMove: () => this.turns.cancelDelayedMove(),
    });
    const ctx: PlayContext = {
      position,
      session: this.session,
      clock,
      isEngineTurn: () => this.turns.isEngineTurn(),
      changed: () => this.changed(),
      batch: (change) => this.batch(change),
    };
    this.turns = new TurnScheduler(ctx, options.engineSides ?? DEFAULT_ENGINE_SIDES, {
      paused: () => this.coach.pause,
      onEngineMoved: () => this.coach.forgetNote(),
    });
    this.hints = new HintController(
      ctx,
      { onBestLine: (line) => this.coach.readHint(line) },
      options.hintMultiPv ?? null,
    );
    this.coach = new CoachController(ctx, options.coachEnabled ?? false, {
      showBetter: (move) => this.hints.show([move]),
    });
    if (!position.isLegal()) this.session.setErrorMessage(ILLEGAL_POSITION_KEY);
    this.snapshot = this.buildSnapshot();
  }

  // ---- wiring --------------------------------------------------------------

  /** Opens the game's channel on the page's engine service; returns the release. */
  connect(link: EngineLink): () => void {
    // A game may be connected again after a release (React runs effects
    // twice in development).
    this.disposed = false;
    if (!this.position.isLegal()) {
      // An illegal start starts no engine; the banner says why.
      return () => {};
    }
    this.service = engineServiceFor(link);
    return connectEngineSession(this.session, link, {
      batch: (change, progress) =>
        this.batch(() => {
          change();
          // A progress report feeds the session only; the rest may move the game on.
          if (!progress) this.changed();
        }),
    });
  }

  /** Feeds one engine output line to the page's engine service (the link does this; tests may too). */
  handleEngineLine(line: string): void {
    this.batch(() => this.service?.handleLine(line));
  }

  handleEngineError(message: string): void {
    this.batch(() => this.session.handleError(message));
  }

  dispose(): void {
    this.disposed = true;
    this.turns.dispose();
    if (this.noticeTimer !== null) this.clock.clearTimeout(this.noticeTimer);
    this.noticeTimer = null;
    this.listeners.clear();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): EngineGameSnapshot => this.snapshot;

  setOptions(options: { engineSides?: EngineSides; coachEnabled?: boolean; hintMultiPv?: number | null }): void {
    this.batch(() => {
      if (options.hintMultiPv !== undefined) this.hints.multiPv = options.hintMultiPv;
      if (options.engineSides) this.turns.setSides(options.engineSides);
      if (options.coachEnabled !== undefined) this.coach.setEnabled(options.coachEnabled);
      this.changed();
    });
  }

  // ---- derived -------------------------------------------------------------

  /** The human may move now: no pause, no engine turn, no engine thinking. */
  private humanMayMove(): boolean {
    return (
      !this.position.isOver && !this.coach.pause && !this.turns.isEngineTurn() && this.session.status !== 'thinking'
    );
  }

  private moveDests(): MoveDests {
    const state = this.position.state;
    const canMove = this.humanMayMove();
    const kept = this.dests;
    if (kept && kept.state === state && kept.canMove === canMove) return kept.dests;
    const dests = this.position.moveDests(canMove);
    this.dests = { state, canMove, dests };
    return dests;
  }

  private buildSnapshot(): EngineGameSnapshot {
    const position = this.position;
    return {
      state: position.state,
      sideToMove: position.sideToMove,
      engineSides: this.turns.engineSides,
      moveDests: this.moveDests(),
      lastMove: position.lastMove,
      engineStatus: this.session.status,
      winner: position.winner,
      notice: this.notice,
      drawnReason: position.drawnReason,
      errorMessage: this.session.errorMessage,
      checkKingSquare: position.checkKingSquare,
      hintMoves: this.hints.moves,
      hintMove: this.hints.moves[0] ?? null,
      hintLoading: this.session.hintLoading,
      coachPause: this.coach.pause,
      coachFeedback: this.coach.feedback,
      startFen: position.startFen,
    };
  }

  // ---- change propagation --------------------------------------------------

  private batch(fn: () => void): void {
    this.batchDepth += 1;
    try {
      fn();
    } finally {
      this.batchDepth -= 1;
      if (this.batchDepth === 0 && this.dirty) this.flush();
    }
  }

  private changed(): void {
    this.dirty = true;
    if (this.batchDepth === 0) this.flush();
  }

  private flush(): void {
    // Reacting to a change may change things again; settle before publishing.
    // Each standing rule acts only when the state calls for it and its action
    // changes that state, so the passes end.
    while (this.dirty) {
      this.dirty = false;
      this.batchDepth += 1;
      try {
        this.react();
      } finally {
        this.batchDepth -= 1;
      }
    }
    this.dirty = false;
    if (this.disposed) return;
    this.snapshot = this.buildSnapshot();
    for (const listener of [...this.listeners]) listener();
  }

  /** The standing rules: what starts by itself once the state allows it. */
  private react(): void {
    if (this.disposed) return;
    if (this.turns.isEngineTurn()) this.hints.drop();
    this.turns.trigger();
    this.coach.trigger();
  }

  // ---- the human's moves ----------------------------------------------------

  /** The human's move from the board; false when it was not played (the board then keeps the piece selected). */
  playMove = (from: Square, to: Square): boolean => {
    let played = false;
    this.batch(() => {
      played = this.playHumanMove(from, to);
    });
    return played;
  };

  private playHumanMove(from: Square, to: Square): boolean {
    if (!this.humanMayMove()) return false;
    const built = this.position.build(from, to);
    if (!built) return false;
    const { move, after } = built;
    const refusal = this.position.refusal(move, after);
    if (refusal !== null) {
      this.showNotice(refusal === 'repetition' ? NOTICE_NO_REPETITION : NOTICE_NO_PERPETUAL);
      return false;
    }
    const note = this.coach.noteBefore(move.side);
    this.hints.drop();
    this.clearNotice();
    if (this.position.play(move, after)) {
      this.session.stopSearch();
      this.coach.clear();
      this.changed();
      return true;
    }
    if (!this.coach.judge(note, move) && this.session.activeKind !== null) this.turns.queueAfterHumanMove();
    this.changed();
    return true;
  }

  private showNotice(key: string): void {
    this.clearNotice();
    this.notice = key;
    this.noticeTimer = this.clock.setTimeout(() => {
      this.noticeTimer = null;
      this.batch(() => {
        this.notice = null;
        this.changed();
      });
    }, NOTICE_MS);
    this.changed();
  }

  private clearNotice(): void {
    if (this.noticeTimer !== null) this.clock.clearTimeout(this.noticeTimer);
    this.noticeTimer = null;
    this.notice = null;
  }

  // ---- hints and coach ------------------------------------------------------

  requestHint = (): void => {
    this.batch(() => this.hints.request());
  };

  clearHint = (): void => {
    this.batch(() => this.hints.clear());
  };

  continueCoach = (): void => {
    this.batch(() => {
      this.coach.clear();
      this.changed();
    });
  };

  revealCoachBetter = (): void => {
    this.batch(() => this.coach.revealBetter());
  };

  // ---- new game and undo ------------------------------------------------------

  newGame = (): void => {
    this.batch(() => {
      this.session.stopSearch();
      this.position.reset();
      this.clearNotice();
      this.hints.drop();
      this.coach.restart();
      this.turns.restart();
      this.session.clearRefusal();
      this.session.setErrorMessage(this.position.isLegal() ? null : ILLEGAL_POSITION_KEY);
      this.session.newGame();
      this.changed();
    });
  };

  undo = (): void => {
    this.batch(() => {
      const moves = this.position.state.moves;
      if (this.session.status === 'thinking' || moves.length === 0) return;
      this.hints.drop();
      const last = moves[moves.length - 1];
      const before = moves[moves.length - 2];
      const takeTwo = !!before && this.turns.playsFor(last.side) && !this.turns.playsFor(before.side);
      this.position.rebuild(moves.slice(0, moves.length - (takeTwo ? 2 : 1)));
      this.clearNotice();
      this.coach.restart();
      this.session.stopSearch();
      this.session.clearRefusal();
      this.turns.resume();
      this.changed();
    });
  };
}
