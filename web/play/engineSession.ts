// The searches of one play session, by purpose: the engine's own move, a
// hint, the coach's look before the human moves and after. Each purpose has
// its depth and number of lines; the session's channel on the page's engine
// service runs them one at a time and keeps late answers from passing for the
// current search.
//
// No React here: the play game owns a session and mirrors its status.

import {
  ILLEGAL_POSITION_KEY,
  positionLine,
  type SearchHandlers,
  type SearchPosition,
  type SearchSpec,
} from '../engine/engineClient';
import type { EngineLink } from '../engine/engineLink';
import { engineServiceFor, type EngineChannel } from '../engine/engineService';
import { HINT_MULTIPV } from '../engine/engineSettings';
import type { UciInfo } from '../engine/uciInfo';
import { HINT_MAX_MOVETIME_MS, type HintPv } from './hints';

export { ILLEGAL_POSITION_KEY, HINT_MULTIPV, HINT_MAX_MOVETIME_MS, positionLine, type HintPv, type SearchPosition };

export type EngineRequestKind = 'engine' | 'hint' | 'coach' | 'coachAfter';
export type EngineStatus = 'idle' | 'starting' | 'ready' | 'thinking' | 'error';

export interface SearchRequest {
  kind: EngineRequestKind;
  game?: SearchPosition;
}

export const HINT_DEPTH = 18;
export const COACH_DEPTH = 12;

export interface EngineSessionHooks {
  /** The position to search when a request carries none. */
  currentPosition(): SearchPosition;
  /** Depth of the engine's own searches. */
  searchDepth(): number;
  /** Lines a hint shows, as the user chose them; null for the default. */
  hintMultiPv(): number | null;
  now(): number;
  onStatus?(status: EngineStatus): void;
  onErrorMessage?(message: string | null): void;
  onHintLoading?(loading: boolean): void;
  /** A hint search answered; `pvTable` holds its lines. The hook clears the active kind. */
  onHintDone?(bestmove: string | null): void;
  /** A "coachAfter" search answered. The hook clears the active kind. */
  onCoachAfterDone?(bestmove: string | null): void;
  /**
   * The move of an "engine" search: the first line's move, else the bestmove.
   * The hook applies it (perhaps later) and then clears the active kind.
   */
  onEngineMove?(uci: string): void;
  /** An "engine" search found no move for the side to move: it has lost. */
  onNoEngineMove?(): void;
  /** A delayed engine move must not be applied any more. */
  onCancelDelayedMove?(): void;
}

/** The channel of a session that is not connected: it searches nothing. */
const UNCONNECTED: EngineChannel = {
  ready: false,
  searching: false,
  stopping: false,
  hasQueued: false,
  search() {},
  stop() {},
  newGame() {},
  close() {},
};

export class EngineSession {
  private client: EngineChannel = UNCONNECTED;
  private statusNow: EngineStatus = 'idle';
  private error: string | null = null;
  private active: EngineRequestKind | null = null;
  private waiting: SearchRequest | null = null;
  private startedAt: number | null = null;
  private lines = new Map<number, HintPv>();
  private refused = false;
  private coachReading: UciInfo | null = null;
  private coachMove: string | null = null;
  private hintBusy = false;

  constructor(private readonly hooks: EngineSessionHooks) {}

  /** Searches from now on go through `channel`. */
  attach(channel: EngineChannel): void {
    this.client = channel;
  }

  /** The engine refused the position of the running search. */
  handleRefusal(): void {
    this.refused = true;
    this.active = null;
    this.waiting = null;
    this.setHintLoading(false);
    this.setStatus('ready');
    this.setErrorMessage(ILLEGAL_POSITION_KEY);
  }

  get status(): EngineStatus {
    return this.statusNow;
  }

  get errorMessage(): string | null {
    return this.error;
  }

  /** What the session is searching for, until its owner is done with the answer. */
  get activeKind(): EngineRequestKind | null {
    return this.active;
  }

  /** The search waiting for the running one to stop. */
  get pending(): SearchRequest | null {
    return this.waiting;
  }

  /** True while a stopped search's answer is awaited. */
  get stopping(): boolean {
    return this.client.stopping;
  }

  /** When the current "engine" search began (the hook's clock). */
  get searchStartedAt(): number | null {
    return this.startedAt;
  }

  /** The lines of the last "engine" or "hint" search, by number. */
  get pvTable(): ReadonlyMap<number, HintPv> {
    return this.lines;
  }

  /** The engine refused the position; nothing is asked again until the game changes. */
  get critical(): boolean {
    return this.refused;
  }

  /** The coach's latest reading of the first line. */
  get coachInfo(): UciInfo | null {
    return this.coachReading;
  }

  /** The move the coach thinks best in the position it looked at. */
  get coachBestMove(): string | null {
    return this.coachMove;
  }

  get hintLoading(): boolean {
    return this.hintBusy;
  }

  setStatus(status: EngineStatus): void {
    if (this.statusNow === status) return;
    this.statusNow = status;
    this.hooks.onStatus?.(status);
  }

  setErrorMessage(message: string | null): void {
    if (this.error === message) return;
    this.error = message;
    this.hooks.onErrorMessage?.(message);
  }

  setHintLoading(loading: boolean): void {
    if (this.hintBusy === loading) return;
    this.hintBusy = loading;
    this.hooks.onHintLoading?.(loading);
  }

  /** The session is done with the current search's answer. */
  clearActive(): void {
    this.active = null;
  }

  /** The game changed (undo, new game): the refused position is gone. */
  clearRefusal(): void {
    this.refused = false;
  }

  /** Forgets what the coach read, so the next look starts afresh. */
  clearCoachReading(): void {
    this.coachReading = null;
    this.coachMove = null;
  }

  /** Forgets the coach's score only; its best move stays for the record of the move just played. */
  clearCoachInfo(): void {
    this.coachReading = null;
  }

  /** A hint's first line serves the coach as its look at the position. */
  primeCoach(info: UciInfo, bestMove: string): void {
    this.coachReading = info;
    this.coachMove = bestMove;
  }

  /** Tells the engine a new game begins, when it is there to hear it. */
  newGame(): void {
    const status = this.statusNow;
    if (status === 'error' || status === 'idle') return;
    this.client.newGame();
    this.setStatus('ready');
  }

  private specFor(kind: EngineRequestKind, position: SearchPosition): SearchSpec {
    switch (kind) {
      case 'engine':
        return { position, lines: HINT_MULTIPV, depth: this.hooks.searchDepth() };
      case 'hint':
        return {
          position,
          lines: this.hooks.hintMultiPv() ?? HINT_MULTIPV,
          depth: HINT_DEPTH,
          movetimeMs: HINT_MAX_MOVETIME_MS,
        };
      default:
        return { position, lines: 1, depth: COACH_DEPTH };
    }
  }

  private handlersFor(kind: EngineRequestKind): SearchHandlers {
    return {
      onStart: () => {
        this.active = kind;
        this.waiting = null;
        if (kind === 'engine') {
          this.lines = new Map();
          this.startedAt = this.hooks.now();
          this.setStatus('thinking');
        } else if (kind === 'hint') {
          this.lines = new Map();
        }
      },
      onInfo: (info, index) => this.readInfo(kind, info, index),
      onBestMove: (move) => this.answered(kind, move),
      onStopped: () => {
        this.active = null;
        this.setHintLoading(false);
        if (!this.client.hasQueued) this.setStatus('ready');
      },
    };
  }

  startSearch(kind: EngineRequestKind, game?: SearchPosition): void {
    // The caller starts a search only when the last one is done with.
    this.client.stop();
    // The search is this session's from now on, also while it waits for
    // another screen's search to end: nothing asks for it twice.
    this.active = kind;
    this.client.search(this.specFor(kind, game ?? this.hooks.currentPosition()), this.handlersFor(kind));
  }

  queueSearch(request: SearchRequest): void {
    this.waiting = request;
    const spec = this.specFor(request.kind, request.game ?? this.hooks.currentPosition());
    this.client.search(spec, this.handlersFor(request.kind));
  }

  stopSearch(): void {
    this.hooks.onCancelDelayedMove?.();
    this.client.stop();
    this.active = null;
    this.waiting = null;
    this.setHintLoading(false);
  }

  private readInfo(kind: EngineRequestKind, info: UciInfo, index: number): void {
    if (kind === 'hint' || kind === 'engine') {
      const first = (info.pv ?? '').split(/\s+/)[0];
      if (first) this.lines.set(index, { uci: first, scoreCp: info.scoreCp, mate: info.mate });
      return;
    }
    // The coach reads the engine's preferred line only.
    if (index !== 1) return;
    if (info.scoreCp === null && info.mate === null) return;
    this.coachReading = info;
    if (kind === 'coach') {
      const first = (info.pv ?? '').split(/\s+/)[0];
      if (first) this.coachMove = first;
    }
  }

  private answered(kind: EngineRequestKind, move: string | null): void {
    switch (kind) {
      case 'hint':
        this.hooks.onHintDone?.(move);
        return;
      case 'coach':
        this.active = null;
        if (move) this.coachMove = move;
        return;
      case 'coachAfter':
        this.hooks.onCoachAfterDone?.(move);
        return;
      case 'engine': {
        const chosen = firstLineMove(this.lines) ?? move;
        if (!chosen) {
          this.active = null;
          if (this.refused) this.setErrorMessage(ILLEGAL_POSITION_KEY);
          else this.hooks.onNoEngineMove?.();
          this.setStatus('ready');
          return;
        }
        try {
          this.hooks.onEngineMove?.(chosen);
        } catch {
          this.active = null;
          this.setStatus('ready');
          this.setErrorMessage(ILLEGAL_POSITION_KEY);
        }
      }
    }
  }

  /** A "pikafish:error" event: the engine cannot be trusted any more in this session. */
  handleError(message: string): void {
    this.setErrorMessage(message);
    this.setStatus('error');
    this.active = null;
    this.waiting = null;
    this.setHintLoading(false);
  }
}

function firstLineMove(table: ReadonlyMap<number, HintPv>): string | null {
  let best: number | null = null;
  for (const n of table.keys()) if (best === null || n < best) best = n;
  return best === null ? null : table.get(best)!.uci;
}

export type SessionEngineLink = EngineLink;

/** How an owner of the session (the play game) takes part in the wiring. */
export interface EngineSessionWiring {
  /**
   * Runs every change the engine brings about, so the owner settles once
   * afterwards; `progress` marks a search's progress report.
   */
  batch?: (change: () => void, progress: boolean) => void;
}

/**
 * Wires a session to the page's engine service for as long as a screen shows
 * it: opens a channel (the service starts and introduces the engine when
 * needed) and makes the session ready once the engine is. The returned
 * function closes the channel exactly once, also when the start is still
 * under way.
 */
export function connectEngineSession(
  session: EngineSession,
  link: SessionEngineLink,
  wiring: EngineSessionWiring = {},
): () => void {
  session.setStatus('starting');
  const channel = engineServiceFor(link).open({
    batch: wiring.batch,
    onReady: () => session.setStatus('ready'),
    onRefused: () => session.handleRefusal(),
    onError: (message) => session.handleError(message),
    onStartFailed: (message) => {
      session.setErrorMessage(message);
      session.setStatus('error');
    },
  });
  session.attach(channel);
  return () => channel.close();
}
