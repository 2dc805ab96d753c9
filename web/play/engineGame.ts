// The game layer behind the play screen: the position and its moves, the
// human's presses, when the engine plays (with a minimum thinking time), and
// when hints and the coach search. The rules' verdicts come from the rules
// core (playRules), the hint and coach readings from their own modules, and
// every search goes through an EngineSession. Everything is mirrored into one
// immutable snapshot that React reads through useSyncExternalStore.
//
// No React here, and time comes from an injected clock, so the whole loop can
// be driven line by line and millisecond by millisecond in tests.

import {
  appendPlayedMove,
  applyFromTo,
  boardToFen,
  buildMove,
  cloneBoard,
  findKing,
  gameEndAfter,
  getSquare,
  initialBoard,
  isCheckmated,
  isInCheck,
  legalTargetsFrom,
  moveToUci,
  nonRepeatingMoves,
  otherSide,
  parseUciMove,
  playRefusal,
  positionCounts,
  validateCustomPosition,
  validateFenForEngine,
  type Board,
  type DrawnReason,
  type GameEnd,
  type GameState,
  type Move,
  type PlayedLine,
  type Side,
  type Square,
} from '../xiangqi';
import type { EngineLink } from '../engine/engineLink';
import { engineServiceFor, type EngineService } from '../engine/engineService';
import {
  connectEngineSession,
  EngineSession,
  ILLEGAL_POSITION_KEY,
  type EngineStatus,
  type SearchPosition,
} from './engineSession';
import { coachFeedbackFor, coachRecordFrom, type CoachFeedback, type CoachRecord } from './coach';
import { hintFromSearch } from './hints';
import { FULL_DEPTH } from './playLevels';
import { DEFAULT_ENGINE_SIDES, isEngineSide, type EngineSides } from './playPreferences';

export { buildMove, shouldPlaySquarePress } from '../xiangqi';
export type { CoachFeedback, DrawnReason, EngineLink };

export const ENGINE_MIN_THINK_MS = 1500;
export const ENGINE_VS_ENGINE_PAUSE_MS = 1000;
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
  selected: Square | null;
  legalTargets: Square[];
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

/** Time and timers, injectable so that tests can drive them. */
export interface GameClock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const REAL_CLOCK: GameClock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

interface StartRecord {
  state: GameState;
  side: Side;
}

function sameSquare(a: Square | null, b: Square | null): boolean {
  return !!a && !!b && a.col === b.col && a.row === b.row;
}

function moveUci(move: Move): string {
  return moveToUci(move.from, move.to);
}

function copyState(state: GameState): GameState {
  return {
    board: cloneBoard(state.board),
    capturedRed: [...state.capturedRed],
    capturedBlack: [...state.capturedBlack],
    moves: [...state.moves],
    sideToMove: state.sideToMove,
  };
}

export class EngineGame {
  private readonly clock: GameClock;
  private readonly session: EngineSession;
  private engineSides: EngineSides;
  private searchDepth: number;
  private coachEnabled: boolean;
  private hintMultiPv: number | null;
  private readonly start: StartRecord | null;
  private startFen: string;

  private game: GameState;
  private sideToMove: Side;
  private selected: Square | null = null;
  private winner: Side | null = null;
  private drawnReason: DrawnReason | null = null;
  private notice: string | null = null;
  private hintMoves: Move[] = [];
  private coachPause = false;
  private coachFeedback: CoachFeedback | null = null;
  private coachRecord: CoachRecord | null = null;
  private coachPlayed: Move | null = null;
  /** Moves (as UCI text) of the position the coach last looked at before a human move. */
  private coachSearchedAt: string | null = null;
  /**
   * Set when the engine refused the position or answered with a move that
   * cannot be played: asking again would only loop, so the engine is left
   * alone until the game changes (undo or new game).
   */
  private engineHalted = false;

  private delayedMove: unknown = null;
  private bothEnginesTimer: unknown = null;
  private bothEnginesKey: string | null = null;
  private noticeTimer: unknown = null;

  private snapshot: EngineGameSnapshot;
  private listeners = new Set<() => void>();
  private batchDepth = 0;
  private dirty = false;
  private disposed = false;

  private service: EngineService | null = null;

  constructor(options: EngineGameOptions = {}, clock: GameClock = REAL_CLOCK) {
    this.clock = clock;
    this.engineSides = options.engineSides ?? DEFAULT_ENGINE_SIDES;
    this.searchDepth = options.searchDepth ?? FULL_DEPTH;
    this.coachEnabled = options.coachEnabled ?? false;
    this.hintMultiPv = options.hintMultiPv ?? null;
    this.start = options.initialState
      ? { state: copyState(options.initialState), side: options.initialSideToMove ?? 'red' }
      : null;
    const { state, side } = this.startPosition();
    this.game = state;
    this.sideToMove = side;
    this.startFen = boardToFen(state.board, side);
    this.session = new EngineSession({
      currentPosition: () => this.searchPosition(),
      searchDepth: () => this.searchDepth,
      hintMultiPv: () => this.hintMultiPv,
      now: () => this.clock.now(),
      onStatus: () => this.changed(),
      onErrorMessage: () => this.changed(),
      onHintLoading: () => this.changed(),
      onHintDone: (best) => this.batch(() => this.finishHint(best)),
      onCoachAfterDone: (best) => this.batch(() => this.finishCoachAfter(best)),
      onEngineMove: (uci) => this.batch(() => this.scheduleEngineMove(uci)),
      onNoEngineMove: () => this.batch(() => this.engineHasNoMove()),
      onCancelDelayedMove: () => this.cancelDelayedMove(),
    });
    if (!this.positionIsLegal()) this.session.setErrorMessage(ILLEGAL_POSITION_KEY);
    this.winner = this.startWinner();
    this.snapshot = this.buildSnapshot();
  }

  // ---- wiring --------------------------------------------------------------

  /** Lines and status from the shared engine; returns the release. */
  connect(link: EngineLink): () => void {
    // A game may be connected again after a release (React runs effects
    // twice in development).
    this.disposed = false;
    if (!this.positionIsLegal()) {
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
    this.cancelDelayedMove();
    this.cancelBothEnginesTimer();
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
      if (options.hintMultiPv !== undefined) this.hintMultiPv = options.hintMultiPv;
      if (
        options.engineSides &&
        (options.engineSides.red !== this.engineSides.red || options.engineSides.black !== this.engineSides.black)
      ) {
        this.engineSides = { ...options.engineSides };
        // The user took the engine off the side to move while it was thinking.
        if (this.session.activeKind === 'engine' && !this.isEngineTurn()) {
          this.session.stopSearch();
          this.session.setStatus('ready');
        }
      }
      if (options.coachEnabled !== undefined && options.coachEnabled !== this.coachEnabled) {
        this.coachEnabled = options.coachEnabled;
        if (!this.coachEnabled) {
          if (this.session.activeKind === 'coach' || this.session.activeKind === 'coachAfter')
            this.session.stopSearch();
          this.clearCoach();
        }
      }
      this.changed();
    });
  }

  // ---- derived -------------------------------------------------------------

  private startPosition(): StartRecord {
    if (this.start) return { state: copyState(this.start.state), side: this.start.side };
    // No start record: the standard start position, red to move.
    const state = {
      board: boardFromStartFen(),
      capturedRed: [],
      capturedBlack: [],
      moves: [],
      sideToMove: 'red' as Side,
    };
    return { state, side: 'red' };
  }

  /** A start position whose side to move is already mated is a finished game. */
  private startWinner(): Side | null {
    if (!this.positionIsLegal()) return null;
    return isCheckmated(this.game.board, this.sideToMove) ? otherSide(this.sideToMove) : null;
  }

  private get startBoard(): Board {
    return this.start ? this.start.state.board : boardFromStartFen();
  }

  private get startSide(): Side {
    return this.start ? this.start.side : 'red';
  }

  private get isOver(): boolean {
    return this.winner !== null || this.drawnReason !== null;
  }

  private isEngineTurn(): boolean {
    return isEngineSide(this.engineSides, this.sideToMove);
  }

  private uciMoves(moves: readonly Move[] = this.game.moves): string[] {
    return moves.map(moveUci);
  }

  private counts(moves: readonly Move[] = this.game.moves): Map<string, number> {
    return positionCounts(this.startBoard, this.startSide, [...moves]);
  }

  private searchPosition(): SearchPosition {
    const avoid = nonRepeatingMoves(this.counts(), this.game.board, this.sideToMove);
    return {
      startFen: this.startFen,
      moves: this.uciMoves(),
      searchMoves: avoid ? avoid.map((m) => moveToUci(m.from, m.to)) : null,
    };
  }

  private positionIsLegal(): boolean {
    return validateFenForEngine(this.startFen).ok && validateCustomPosition(this.game.board, this.sideToMove).ok;
  }

  private legalTargets(): Square[] {
    const from = this.selected;
    if (!from || this.isOver || this.isEngineTurn()) return [];
    return legalTargetsFrom(this.game.board, from, this.sideToMove);
  }

  /** The game so far, as the rules core reads it. */
  private line(): PlayedLine {
    return { startBoard: this.startBoard, startSide: this.startSide, moves: this.game.moves };
  }

  /** Records how the game ended, if it has. */
  private settleEnd(end: GameEnd | null): boolean {
    if (end === null) return false;
    if ('winner' in end) this.winner = end.winner;
    else this.drawnReason = end.drawn;
    return true;
  }

  private buildSnapshot(): EngineGameSnapshot {
    const moves = this.game.moves;
    const checkKingSquare =
      !this.isOver && isInCheck(this.game.board, this.sideToMove) ? findKing(this.game.board, this.sideToMove) : null;
    return {
      state: this.game,
      sideToMove: this.sideToMove,
      engineSides: this.engineSides,
      selected: this.selected,
      legalTargets: this.legalTargets(),
      lastMove: moves.length ? moves[moves.length - 1] : null,
      engineStatus: this.session.status,
      winner: this.winner,
      notice: this.notice,
      drawnReason: this.drawnReason,
      errorMessage: this.session.errorMessage,
      checkKingSquare,
      hintMoves: this.hintMoves,
      hintMove: this.hintMoves[0] ?? null,
      hintLoading: this.session.hintLoading,
      coachPause: this.coachPause,
      coachFeedback: this.coachFeedback,
      startFen: this.startFen,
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
    if (this.isEngineTurn() && this.hintMoves.length) this.hintMoves = [];
    this.engineTurnTrigger();
    this.coachTrigger();
  }

  private engineTurnTrigger(): void {
    const due =
      this.session.status === 'ready' &&
      !this.isOver &&
      !this.coachPause &&
      !this.engineHalted &&
      !this.session.critical &&
      this.isEngineTurn();
    if (!due) {
      this.cancelBothEnginesTimer();
      return;
    }
    if (this.engineSides.red && this.engineSides.black) {
      const key = `${this.game.moves.length}|${this.sideToMove}`;
      if (this.bothEnginesTimer !== null && this.bothEnginesKey === key) return;
      this.cancelBothEnginesTimer();
      this.bothEnginesKey = key;
      this.bothEnginesTimer = this.clock.setTimeout(() => {
        this.bothEnginesTimer = null;
        this.batch(() => this.requestEngineMove());
      }, ENGINE_VS_ENGINE_PAUSE_MS);
      return;
    }
    this.requestEngineMove();
  }

  private cancelBothEnginesTimer(): void {
    if (this.bothEnginesTimer !== null) this.clock.clearTimeout(this.bothEnginesTimer);
    this.bothEnginesTimer = null;
    this.bothEnginesKey = null;
  }

  private coachTrigger(): void {
    if (
      !this.coachEnabled ||
      this.session.status !== 'ready' ||
      this.isOver ||
      this.coachPause ||
      this.isEngineTurn() ||
      this.session.activeKind !== null
    ) {
      return;
    }
    const at = this.uciMoves().join(' ');
    if (this.coachSearchedAt === at) return;
    this.coachSearchedAt = at;
    // The coach never speaks about a position the engine cannot take.
    if (!this.positionIsLegal()) return;
    this.session.clearCoachReading();
    this.session.startSearch('coach');
  }

  // ---- the human's presses --------------------------------------------------

  onSquarePress = (square: Square): void => {
    this.batch(() => this.pressSquare(square));
  };

  private pressSquare(square: Square): void {
    if (this.isOver || this.coachPause || this.isEngineTurn() || this.session.status === 'thinking') return;
    const side = this.sideToMove;
    const board = this.game.board;
    const selected = this.selected;
    if (selected) {
      if (sameSquare(selected, square)) {
        this.selected = null;
        this.changed();
        return;
      }
      const built = buildMove(board, selected, square, side);
      if (built) {
        this.playHumanMove(built.move, built.after);
        return;
      }
    }
    const piece = getSquare(board, square.col, square.row);
    this.selected = piece && piece.side === side ? square : null;
    this.changed();
  }

  private playHumanMove(move: Move, after: Board): void {
    const side = move.side;
    const refusal = playRefusal(this.line(), this.game.board, move, after);
    if (refusal !== null) {
      this.showNotice(refusal === 'repetition' ? NOTICE_NO_REPETITION : NOTICE_NO_PERPETUAL);
      return;
    }

    let record: CoachRecord | null = null;
    if (this.coachEnabled) record = this.coachRecordFor(side);

    this.hintMoves = [];
    this.clearNotice();
    this.game = appendPlayedMove(this.game, move, after);
    this.selected = null;
    this.sideToMove = otherSide(side);

    if (this.settleEnd(gameEndAfter(this.line(), after, side))) {
      this.session.stopSearch();
      this.clearCoach();
      this.changed();
      return;
    }

    if (record && record.bestUci !== moveUci(move)) {
      this.coachRecord = record;
      this.coachPlayed = move;
      this.coachPause = true;
      this.coachFeedback = null;
      this.session.clearCoachInfo();
      if (this.session.activeKind !== null) this.session.queueSearch({ kind: 'coachAfter' });
      else this.session.startSearch('coachAfter');
      this.changed();
      return;
    }
    this.coachRecord = null;
    if (this.session.activeKind !== null) {
      if (this.isEngineTurn()) this.session.queueSearch({ kind: 'engine' });
      else this.session.stopSearch();
    }
    this.changed();
  }

  /** The coach's note on the position before `mover`'s move: its latest reading, else the note kept from before. */
  private coachRecordFor(mover: Side): CoachRecord | null {
    const fresh = coachRecordFrom(this.session.coachInfo, this.session.coachBestMove, this.game.board, mover);
    if (fresh) return fresh;
    if (this.coachRecord && this.coachRecord.mover === mover) return this.coachRecord;
    return null;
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

  // ---- the engine's moves ---------------------------------------------------

  private requestEngineMove(): void {
    const active = this.session.activeKind;
    if (active === 'engine') return;
    if (active === 'coachAfter' && !this.session.stopping) return;
    if (this.winner) return;
    if (!this.positionIsLegal()) {
      this.session.setErrorMessage(ILLEGAL_POSITION_KEY);
      this.engineHalted = true;
      this.changed();
      return;
    }
    if (active !== null) this.session.queueSearch({ kind: 'engine' });
    else this.session.startSearch('engine');
    this.changed();
  }

  private scheduleEngineMove(uci: string): void {
    if (this.engineSides.red && this.engineSides.black) {
      this.applyEngineMove(uci);
      return;
    }
    const began = this.session.searchStartedAt ?? this.clock.now();
    const wait = Math.max(0, ENGINE_MIN_THINK_MS - (this.clock.now() - began));
    if (wait === 0) {
      this.applyEngineMove(uci);
      return;
    }
    this.cancelDelayedMove();
    this.delayedMove = this.clock.setTimeout(() => {
      this.delayedMove = null;
      if (this.session.activeKind === 'engine') this.batch(() => this.applyEngineMove(uci));
    }, wait);
  }

  private cancelDelayedMove(): void {
    if (this.delayedMove !== null) this.clock.clearTimeout(this.delayedMove);
    this.delayedMove = null;
  }

  private applyEngineMove(uci: string): void {
    const side = this.sideToMove;
    try {
      const parsed = parseUciMove(uci);
      const built = parsed ? buildMove(this.game.board, parsed.from, parsed.to, side) : null;
      if (!built) {
        // The engine's answer does not fit this position; asking again would
        // get the same answer, so stop and say so.
        this.session.clearActive();
        this.session.setStatus('ready');
        this.session.setErrorMessage(ILLEGAL_POSITION_KEY);
        this.engineHalted = true;
        this.changed();
        return;
      }
      this.game = appendPlayedMove(this.game, built.move, built.after);
      this.sideToMove = otherSide(side);
      this.selected = null;
      this.settleEnd(gameEndAfter(this.line(), built.after, side));
      this.session.clearActive();
      this.coachRecord = null;
      this.session.clearCoachReading();
      this.session.setStatus('ready');
      this.changed();
    } catch {
      this.session.clearActive();
      this.session.setStatus('ready');
      this.session.setErrorMessage(ILLEGAL_POSITION_KEY);
      this.engineHalted = true;
      this.changed();
    }
  }

  private engineHasNoMove(): void {
    if (!this.isOver) this.winner = otherSide(this.sideToMove);
    this.changed();
  }

  // ---- hints ----------------------------------------------------------------

  requestHint = (): void => {
    this.batch(() => {
      const status = this.session.status;
      if (this.winner || this.isEngineTurn() || (status !== 'ready' && status !== 'thinking')) return;
      if (this.session.activeKind === 'engine') return;
      if (!this.positionIsLegal()) {
        this.session.setErrorMessage(ILLEGAL_POSITION_KEY);
        return;
      }
      this.hintMoves = [];
      this.session.setHintLoading(true);
      if (this.session.activeKind !== null) this.session.queueSearch({ kind: 'hint' });
      else this.session.startSearch('hint');
      this.changed();
    });
  };

  clearHint = (): void => {
    this.batch(() => {
      this.hintMoves = [];
      if (this.session.activeKind === 'hint') this.session.stopSearch();
      this.changed();
    });
  };

  private finishHint(best: string | null): void {
    this.session.clearActive();
    this.session.setHintLoading(false);
    const hint = hintFromSearch(this.session.pvTable, best, this.hintMultiPv, this.game.board, this.sideToMove);
    this.hintMoves = hint.moves;
    if (this.coachEnabled && hint.lines.length > 0) {
      // The hint's first line is as good a look at the position as the coach's own.
      const first = hint.lines[0];
      this.session.primeCoach(
        { depth: FULL_DEPTH, scoreCp: first.scoreCp, mate: first.mate, pv: first.uci },
        first.uci,
      );
    }
    this.changed();
  }

  // ---- coach ----------------------------------------------------------------

  private finishCoachAfter(best: string | null): void {
    this.session.clearActive();
    const record = this.coachRecord;
    const played = this.coachPlayed;
    const feedback =
      best && record && played ? coachFeedbackFor(record, played, this.session.coachInfo, this.sideToMove) : null;
    // Feedback keeps the pause until the player has read it.
    if (feedback) this.coachFeedback = feedback;
    else this.coachPause = false;
    this.changed();
  }

  continueCoach = (): void => {
    this.batch(() => {
      this.clearCoach();
      this.changed();
    });
  };

  revealCoachBetter = (): void => {
    this.batch(() => {
      const feedback = this.coachFeedback;
      if (!feedback) return;
      if (this.session.activeKind === 'coachAfter') this.session.stopSearch();
      const moves = this.game.moves.slice(0, -1);
      this.rebuild(moves);
      this.selected = null;
      this.winner = null;
      this.drawnReason = null;
      this.hintMoves = [feedback.bestMove];
      const record = this.coachRecord;
      this.clearCoach();
      // The position before the mistake was already looked at: keep that
      // verdict for the next try instead of the evaluation after the mistake.
      this.coachRecord = record;
      this.session.clearCoachReading();
      this.coachSearchedAt = this.uciMoves().join(' ');
      this.changed();
    });
  };

  private clearCoach(): void {
    this.coachPause = false;
    this.coachFeedback = null;
    this.coachRecord = null;
    this.coachPlayed = null;
  }

  // ---- new game and undo ------------------------------------------------------

  private rebuild(moves: readonly Move[]): void {
    const { state, side } = this.startPosition();
    let game = state;
    for (const move of moves) {
      const applied = applyFromTo(game.board, move.from, move.to);
      if (!applied.ok) break;
      game = appendPlayedMove(game, move, applied.newBoard);
    }
    this.game = game;
    this.sideToMove = game.moves.length ? otherSide(game.moves[game.moves.length - 1].side) : side;
  }

  newGame = (): void => {
    this.batch(() => {
      this.session.stopSearch();
      this.rebuild([]);
      this.startFen = boardToFen(this.game.board, this.sideToMove);
      this.selected = null;
      this.winner = this.startWinner();
      this.drawnReason = null;
      this.clearNotice();
      this.hintMoves = [];
      this.clearCoach();
      this.coachSearchedAt = null;
      this.engineHalted = false;
      this.session.clearRefusal();
      this.session.setErrorMessage(this.positionIsLegal() ? null : ILLEGAL_POSITION_KEY);
      this.session.newGame();
      this.changed();
    });
  };

  undo = (): void => {
    this.batch(() => {
      if (this.session.status === 'thinking' || this.game.moves.length === 0) return;
      this.hintMoves = [];
      const moves = this.game.moves;
      const last = moves[moves.length - 1];
      const before = moves[moves.length - 2];
      const takeTwo =
        !!before && isEngineSide(this.engineSides, last.side) && !isEngineSide(this.engineSides, before.side);
      this.rebuild(moves.slice(0, moves.length - (takeTwo ? 2 : 1)));
      this.selected = null;
      this.winner = null;
      this.drawnReason = null;
      this.clearNotice();
      this.clearCoach();
      this.coachSearchedAt = null;
      this.session.stopSearch();
      this.session.clearRefusal();
      if (this.engineHalted) {
        this.engineHalted = false;
        if (this.session.errorMessage === ILLEGAL_POSITION_KEY && this.positionIsLegal()) {
          this.session.setErrorMessage(null);
        }
      }
      this.changed();
    });
  };
}

function boardFromStartFen(): Board {
  return initialBoard();
}
