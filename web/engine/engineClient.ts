// The page's one dialogue with the engine. Callers ask for a search (a
// position, depth or time, how many lines, which moves are allowed) and hear
// its lines and its answer; only this module writes the engine's protocol.
// The engine service (engineService.ts) owns the one client of the page and
// shares it among the screens.
//
// It never runs two searches at once: a running search is stopped and its
// answer awaited before the next one starts. Answers of older searches are
// told apart by counting searches started against "bestmove" lines received;
// the counts only ever grow, so a late answer can never pass for the current
// search, and a progress line read while an older search still owes its
// answer is that search's. A sync point ("isready") settles the count:
// whatever the engine owed before it has been answered by the time "readyok"
// comes.
//
// No React, no timers: it is driven line by line, so tests can script it.

import { multipvIndexOf, parseUciInfoLine, type UciInfo } from './uciInfo';
import type { EngineLink } from './engineLink';
import { errorText } from '../platform/host/hostBridge';

/** The message key shown when the engine refuses a position or its answer cannot be played. */
export const ILLEGAL_POSITION_KEY = 'play.status.illegalPosition';

/** What a search looks at: a start position and every move since. */
export interface SearchPosition {
  startFen: string;
  moves: readonly string[];
  /** Moves the engine may choose from (to avoid a third repetition), or null for all. */
  searchMoves?: readonly string[] | null;
}

export interface SearchSpec {
  position: SearchPosition;
  /** How many lines to search at once, best first. */
  lines: number;
  depth?: number;
  movetimeMs?: number;
}

export interface SearchHandlers {
  /** The search has been sent to the engine (at once, or after the one before it ended). */
  onStart?(): void;
  /** A line's progress: its number (1 for the best) and what it says. */
  onInfo?(info: UciInfo, line: number): void;
  /** The search's own answer: the best move, or null when the side to move has none. */
  onBestMove?(move: string | null): void;
  /** The search was stopped for a newer one, and the engine has now let it go. */
  onStopped?(): void;
}

export interface EngineClientHooks {
  send(line: string): void;
  /** The engine has answered the introduction: searches may start. Once per introduction. */
  onReady?(): void;
  /** The engine refused the position of the running search ("CRITICAL ERROR"). */
  onRefused?(): void;
}

export function positionLine(p: SearchPosition): string {
  return p.moves.length === 0 ? `position fen ${p.startFen}` : `position fen ${p.startFen} moves ${p.moves.join(' ')}`;
}

function goLine(spec: SearchSpec): string {
  let go = 'go';
  if (spec.depth !== undefined) go += ` depth ${spec.depth}`;
  if (spec.movetimeMs !== undefined) go += ` movetime ${spec.movetimeMs}`;
  const allowed = spec.position.searchMoves;
  return allowed && allowed.length > 0 ? `${go} searchmoves ${allowed.join(' ')}` : go;
}

interface Search {
  spec: SearchSpec;
  handlers: SearchHandlers;
}

export class EngineClient {
  private started = 0;
  private received = 0;
  /** The search whose answer counts, while it runs. */
  private current: SearchHandlers | null = null;
  private stopRequested = false;
  private queued: Search | null = null;
  private ready = false;
  /** Searches started before the last sync point, until its "readyok". */
  private syncPending: number | null = null;

  constructor(private readonly hooks: EngineClientHooks) {}

  /** True once the engine has answered the introduction. */
  get isReady(): boolean {
    return this.ready;
  }

  /** True while a search of ours runs (also while it is being stopped). */
  get searching(): boolean {
    return this.current !== null;
  }

  /** True while a stopped search's answer is awaited. */
  get stopping(): boolean {
    return this.stopRequested;
  }

  /** True while a search waits for the running one to end. */
  get hasQueued(): boolean {
    return this.queued !== null;
  }

  /**
   * Introduces the page to a freshly started engine. `stopRunning` first stops
   * whatever another screen left running on the shared engine.
   */
  introduce(options: { stopRunning?: boolean } = {}): void {
    this.ready = false;
    if (options.stopRunning) this.hooks.send('stop');
    this.hooks.send('uci');
    this.hooks.send('ucinewgame');
    this.syncPending = this.started;
    this.hooks.send('isready');
  }

  /** Tells the engine that what follows is a new game. */
  newGame(): void {
    this.hooks.send('ucinewgame');
  }

  /**
   * Searches `spec`: at once when no search runs, otherwise after stopping
   * the running one. Only the newest waiting search is kept.
   */
  search(spec: SearchSpec, handlers: SearchHandlers = {}): void {
    if (this.current !== null) {
      this.queued = { spec, handlers };
      if (!this.stopRequested) {
        this.hooks.send('stop');
        this.stopRequested = true;
      }
      return;
    }
    this.begin({ spec, handlers });
  }

  /** Stops the running search, if any, and drops the waiting one; their answers will be ignored. */
  stop(): void {
    if (this.current !== null && !this.stopRequested) this.hooks.send('stop');
    this.forget();
  }

  /** The engine failed (its process, its network): nothing running or waiting counts any more. */
  handleError(): void {
    this.forget();
  }

  private forget(): void {
    this.current = null;
    this.stopRequested = false;
    this.queued = null;
  }

  private begin(search: Search): void {
    const { spec, handlers } = search;
    this.current = handlers;
    this.stopRequested = false;
    this.started += 1;
    handlers.onStart?.();
    this.hooks.send(`setoption name MultiPV value ${spec.lines}`);
    this.hooks.send(positionLine(spec.position));
    this.hooks.send(goLine(spec));
  }

  handleLine(raw: string): void {
    const line = raw.trim();
    if (line.includes('CRITICAL ERROR')) {
      this.forget();
      this.hooks.onRefused?.();
      // The engine may or may not still answer that search with "bestmove".
      // Whatever it owes for searches sent so far comes before the answer
      // to this "isready", so that answer settles the count.
      this.syncPending = this.started;
      this.hooks.send('isready');
      return;
    }
    if (line === 'readyok') {
      if (this.syncPending !== null) {
        // Every answer owed for our searches so far has come (or never will),
        // and any others were another screen's.
        this.received = this.syncPending;
        this.syncPending = null;
      }
      if (!this.ready) {
        this.ready = true;
        this.hooks.onReady?.();
      }
      return;
    }
    if (line.startsWith('info ')) {
      const handlers = this.current;
      if (handlers === null) return;
      // The engine works through what it is sent in order: while an older
      // search still owes its "bestmove", every progress line is that
      // search's, never the current one's.
      if (this.syncPending !== null || this.received !== this.started - 1) return;
      const info = parseUciInfoLine(line);
      if (info) handlers.onInfo?.(info, multipvIndexOf(line));
      return;
    }
    if (line.startsWith('bestmove ') || line === 'bestmove') this.handleBestmove(line);
  }

  private handleBestmove(line: string): void {
    this.received += 1;
    // Before the sync point's "readyok" every answer is owed for a search
    // sent before it: none is the current search's.
    if (this.syncPending !== null) return;
    if (this.received < this.started) return;
    const handlers = this.current;
    if (handlers === null) return;
    this.current = null;
    if (this.stopRequested) {
      this.stopRequested = false;
      const next = this.queued;
      this.queued = null;
      handlers.onStopped?.();
      if (next) this.begin(next);
      return;
    }
    const token = line.split(/\s+/)[1];
    handlers.onBestMove?.(token && token !== '(none)' ? token : null);
  }
}

/** What the owner of a connection hears from the shared engine. */
export interface EngineConnection {
  onLine(line: string): void;
  onError(message: string): void;
  /** The engine runs: introduce yourself. */
  onStarted(): void;
  onStartFailed(message: string): void;
}

/**
 * Connects to the shared engine for as long as a screen shows it: listens to
 * the engine, takes a reference and reports once it runs. The returned
 * function gives the reference back exactly once, also when the start is
 * still under way (the release then waits for it).
 */
export function connectEngine(link: Omit<EngineLink, 'send'>, to: EngineConnection): () => void {
  let released = false;
  const output = link.addOutputListener(({ line }) => {
    if (!released) to.onLine(line);
  });
  const errors = link.addErrorListener(({ message }) => {
    if (!released) to.onError(message);
  });
  const starting = link.start().then(
    () => {
      if (!released) to.onStarted();
      return true;
    },
    (error: unknown) => {
      if (!released) to.onStartFailed(errorText(error));
      return false;
    },
  );
  return () => {
    if (released) return;
    released = true;
    output.remove();
    errors.remove();
    // Only a start that took its reference gives one back.
    void starting.then((took) => (took ? link.stop().catch(() => {}) : undefined));
  };
}
