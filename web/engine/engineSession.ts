// The UCI dialogue of one play session. It never runs two searches at once:
// a running search is stopped and its "bestmove" awaited before the next one
// starts. Answers of older searches are told apart by counting searches
// started against "bestmove" lines received; the counts only ever grow, so a
// late answer can never pass for the current search.
//
// No React here: the play hook owns a session and mirrors its status.

import { multipvIndexOf, parseUciInfoLine, type UciInfo } from './uciInfo';

export type EngineRequestKind = 'engine' | 'hint' | 'coach' | 'coachAfter';
export type EngineStatus = 'idle' | 'starting' | 'ready' | 'thinking' | 'error';

/** One engine line, scores from the side to move's view. */
export interface HintPv {
  uci: string;
  scoreCp: number | null;
  mate: number | null;
}

/** What a search looks at: the session's start position and every move since. */
export interface SearchPosition {
  startFen: string;
  moves: readonly string[];
  /** Moves the engine may choose from (to avoid a third repetition), or null for all. */
  searchMoves?: readonly string[] | null;
}

export interface SearchRequest {
  kind: EngineRequestKind;
  game?: SearchPosition;
}

export const ILLEGAL_POSITION_KEY = 'play.status.illegalPosition';
export const HINT_MULTIPV = 2;
export const HINT_DEPTH = 18;
export const HINT_MAX_MOVETIME_MS = 8000;
export const COACH_DEPTH = 12;

export interface EngineSessionHooks {
  send(line: string): void;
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

export function positionLine(p: SearchPosition): string {
  return p.moves.length === 0 ? `position fen ${p.startFen}` : `position fen ${p.startFen} moves ${p.moves.join(' ')}`;
}

function withSearchMoves(go: string, p: SearchPosition): string {
  return p.searchMoves && p.searchMoves.length > 0 ? `${go} searchmoves ${p.searchMoves.join(' ')}` : go;
}

export class EngineSession {
  status: EngineStatus = 'idle';
  errorMessage: string | null = null;
  activeKind: EngineRequestKind | null = null;
  started = 0;
  received = 0;
  /** When the current "engine" search began (the hook's clock). */
  searchStartedAt: number | null = null;
  pvTable = new Map<number, HintPv>();
  stopping = false;
  pending: SearchRequest | null = null;
  readyOk = false;
  critical = false;
  coachInfo: UciInfo | null = null;
  coachBestMove: string | null = null;
  hintLoading = false;
  /** Searches started before the last sync barrier ("isready"), see CRITICAL ERROR. */
  private syncPending: number | null = null;

  constructor(private readonly hooks: EngineSessionHooks) {}

  setStatus(status: EngineStatus): void {
    if (this.status === status) return;
    this.status = status;
    this.hooks.onStatus?.(status);
  }

  setErrorMessage(message: string | null): void {
    if (this.errorMessage === message) return;
    this.errorMessage = message;
    this.hooks.onErrorMessage?.(message);
  }

  setHintLoading(loading: boolean): void {
    if (this.hintLoading === loading) return;
    this.hintLoading = loading;
    this.hooks.onHintLoading?.(loading);
  }

  /** The session is done with the current search's answer. */
  clearActive(): void {
    this.activeKind = null;
  }

  /** Introduce the session to a freshly started engine; "readyok" makes it ready. */
  beginHandshake(): void {
    this.readyOk = false;
    this.hooks.send('uci');
    this.hooks.send('ucinewgame');
    this.hooks.send('isready');
  }

  startSearch(kind: EngineRequestKind, game?: SearchPosition): void {
    const position = game ?? this.hooks.currentPosition();
    this.activeKind = kind;
    this.stopping = false;
    this.started += 1;
    let multiPv: number;
    let go: string;
    switch (kind) {
      case 'engine':
        multiPv = HINT_MULTIPV;
        go = `go depth ${this.hooks.searchDepth()}`;
        break;
      case 'hint':
        multiPv = this.hooks.hintMultiPv() ?? HINT_MULTIPV;
        go = `go depth ${HINT_DEPTH} movetime ${HINT_MAX_MOVETIME_MS}`;
        break;
      default:
        multiPv = 1;
        go = `go depth ${COACH_DEPTH}`;
    }
    if (kind === 'engine') {
      this.pvTable = new Map();
      this.searchStartedAt = this.hooks.now();
      this.setStatus('thinking');
    } else if (kind === 'hint') {
      this.pvTable = new Map();
    }
    this.hooks.send(`setoption name MultiPV value ${multiPv}`);
    this.hooks.send(positionLine(position));
    this.hooks.send(withSearchMoves(go, position));
  }

  queueSearch(request: SearchRequest): void {
    this.pending = request;
    if (this.activeKind !== null) {
      if (!this.stopping) {
        this.hooks.send('stop');
        this.stopping = true;
      }
      return;
    }
    this.runPending();
  }

  stopSearch(): void {
    this.hooks.onCancelDelayedMove?.();
    if (this.activeKind !== null && !this.stopping) this.hooks.send('stop');
    this.activeKind = null;
    this.stopping = false;
    this.pending = null;
    this.setHintLoading(false);
  }

  private runPending(): void {
    const request = this.pending;
    if (!request) return;
    this.pending = null;
    this.startSearch(request.kind, request.game);
  }

  handleLine(raw: string): void {
    const line = raw.trim();
    if (line.includes('CRITICAL ERROR')) {
      this.critical = true;
      this.activeKind = null;
      this.stopping = false;
      this.setHintLoading(false);
      this.setStatus('ready');
      this.setErrorMessage(ILLEGAL_POSITION_KEY);
      // The engine may or may not still answer that search with "bestmove".
      // Whatever it owes for searches sent so far comes before the answer
      // to this "isready", so that answer settles the count.
      this.syncPending = this.started;
      this.hooks.send('isready');
      return;
    }
    if (line === 'readyok') {
      if (this.syncPending !== null) {
        this.received = Math.max(this.received, this.syncPending);
        this.syncPending = null;
      }
      if (!this.readyOk) {
        this.readyOk = true;
        this.setStatus('ready');
      }
      return;
    }
    if (line.startsWith('info ')) {
      this.handleInfo(line);
      return;
    }
    if (line.startsWith('bestmove ') || line === 'bestmove') {
      this.handleBestmove(line);
    }
  }

  private handleInfo(line: string): void {
    const kind = this.activeKind;
    if (kind === null) return;
    const info = parseUciInfoLine(line);
    if (!info) return;
    const index = multipvIndexOf(line);
    if (kind === 'hint' || kind === 'engine') {
      const first = (info.pv ?? '').split(/\s+/)[0];
      if (first) this.pvTable.set(index, { uci: first, scoreCp: info.scoreCp, mate: info.mate });
      return;
    }
    // The coach reads the engine's preferred line only.
    if (index !== 1) return;
    if (info.scoreCp === null && info.mate === null) return;
    this.coachInfo = info;
    if (kind === 'coach') {
      const first = (info.pv ?? '').split(/\s+/)[0];
      if (first) this.coachBestMove = first;
    }
  }

  private handleBestmove(line: string): void {
    this.received += 1;
    if (this.received < this.started) return;
    if (this.stopping) {
      this.stopping = false;
      this.activeKind = null;
      this.setHintLoading(false);
      if (this.pending) this.runPending();
      else this.setStatus('ready');
      return;
    }
    const kind = this.activeKind;
    if (kind === null) return;
    const token = line.split(/\s+/)[1];
    const move = token && token !== '(none)' ? token : null;
    switch (kind) {
      case 'hint':
        this.hooks.onHintDone?.(move);
        return;
      case 'coach':
        this.activeKind = null;
        if (move) this.coachBestMove = move;
        return;
      case 'coachAfter':
        this.hooks.onCoachAfterDone?.(move);
        return;
      case 'engine': {
        const chosen = firstLineMove(this.pvTable) ?? move;
        if (!chosen) {
          this.activeKind = null;
          if (this.critical) this.setErrorMessage(ILLEGAL_POSITION_KEY);
          else this.hooks.onNoEngineMove?.();
          this.setStatus('ready');
          return;
        }
        try {
          this.hooks.onEngineMove?.(chosen);
        } catch {
          this.activeKind = null;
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
    this.activeKind = null;
    this.stopping = false;
    this.pending = null;
    this.setHintLoading(false);
  }
}

function firstLineMove(table: ReadonlyMap<number, HintPv>): string | null {
  let best: number | null = null;
  for (const n of table.keys()) if (best === null || n < best) best = n;
  return best === null ? null : table.get(best)!.uci;
}

export interface SessionEngineLink {
  addOutputListener(callback: (event: { line: string }) => void): { remove(): void };
  addErrorListener(callback: (event: { message: string }) => void): { remove(): void };
  /** Takes a reference on the shared engine. */
  start(): Promise<void>;
  /** Gives the reference back. */
  stop(): Promise<void>;
}

/** How an owner of the session (the play game) takes part in the wiring. */
export interface EngineSessionWiring {
  /** Runs every change the engine brings about, so the owner settles once afterwards. */
  batch?: (change: () => void) => void;
  /** Takes each output line instead of the session (the owner hands it on). */
  handleLine?: (line: string) => void;
}

/**
 * Wires a session to the shared engine for as long as a screen shows it:
 * listens to the engine, takes a reference, introduces itself once the engine
 * runs. The returned function gives the reference back exactly once, also
 * when the start is still under way (the release then waits for it).
 */
export function connectEngineSession(
  session: EngineSession,
  link: SessionEngineLink,
  wiring: EngineSessionWiring = {},
): () => void {
  const batch = wiring.batch ?? ((change: () => void) => change());
  const handleLine = wiring.handleLine ?? ((line: string) => session.handleLine(line));
  let released = false;
  const output = link.addOutputListener(({ line }) => {
    if (!released) batch(() => handleLine(line));
  });
  const errors = link.addErrorListener(({ message }) => {
    if (!released) batch(() => session.handleError(message));
  });
  session.setStatus('starting');
  const starting = link.start().then(
    () => {
      if (!released) batch(() => session.beginHandshake());
      return true;
    },
    (error: unknown) => {
      if (!released) {
        batch(() => {
          session.setErrorMessage(
            typeof error === 'string' ? error : error instanceof Error ? error.message : String(error),
          );
          session.setStatus('error');
        });
      }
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
