// Game review analysis: every position of a played line is searched once, in
// order, and the values grade the moves. No React here; useGameReview
// mirrors the snapshot.

import {
  boardFromFen,
  isCheckmated,
  parseUciMove,
  sideFromFen,
  validateFenForEngine,
  type Board,
  type Move,
  type Side,
} from '../xiangqi';
import {
  MATE_CP,
  buildPvSteps,
  classifyCpLoss,
  cpLoss,
  evalRedCp,
  type MoveQuality,
  type PvStep,
} from '../engine/evalScale';
import { ILLEGAL_POSITION_KEY } from '../engine/engineClient';
import type { EngineLink } from '../engine/engineLink';
import { engineServiceFor, type EngineChannel, type EngineService } from '../engine/engineService';
import type { UciInfo } from '../engine/uciInfo';

export const REVIEW_DEPTH = 12;
export const BEST_LINE_MAX_STEPS = 8;

export type ReviewStatus = 'starting' | 'analyzing' | 'done' | 'error';

export interface MoveReview {
  index: number;
  notation: string;
  side: Side;
  move: Move;
  evalRedAfter: number | null;
  cpLoss: number | null;
  quality: MoveQuality | null;
  bestMove: Move | null;
  bestNotation: string | null;
  bestLine: PvStep[];
}

export interface GameReviewSnapshot {
  status: ReviewStatus;
  errorMessage: string | null;
  boards: Board[];
  steps: PvStep[];
  reviews: MoveReview[];
  evalsRed: (number | null)[];
  analyzedCount: number;
  totalPositions: number;
}

function otherSide(side: Side): Side {
  return side === 'red' ? 'black' : 'red';
}

function startBoardOf(fen: string): Board | null {
  try {
    return boardFromFen(fen);
  } catch {
    return null;
  }
}

/** The played line as steps and the positions along it; stops at the first illegal move. */
export function replayForReview(
  startFen: string,
  uciMoves: readonly string[],
): { steps: PvStep[]; boards: Board[]; startSide: Side } {
  const startSide = sideFromFen(startFen) ?? 'red';
  const board = startFen.trim() ? startBoardOf(startFen) : null;
  if (!board) return { steps: [], boards: [], startSide };
  // The line ends at the first token that is not a move at all, so a stray
  // word never lets later moves be read from the wrong position.
  const tokens: string[] = [];
  for (const token of uciMoves) {
    if (!parseUciMove(token)) break;
    tokens.push(token);
  }
  const steps = buildPvSteps(board, startSide, tokens.join(' '));
  const boards: Board[] = [board];
  for (const step of steps) {
    const prev = boards[boards.length - 1].map((row) => [...row]);
    prev[step.move.from.row][step.move.from.col] = null;
    prev[step.move.to.row][step.move.to.col] = step.move.piece;
    boards.push(prev);
  }
  return { steps, boards, startSide };
}

/** Grades each played move from the values before and after it. */
export function buildMoveReviews(
  steps: readonly PvStep[],
  boards: readonly Board[],
  values: readonly (number | null)[],
  pvs: readonly (string | null)[],
): MoveReview[] {
  return steps.map((step, t) => {
    const mover = step.move.side;
    const before = values[t] ?? null;
    const after = values[t + 1] ?? null;
    const loss = before !== null && after !== null ? cpLoss(before, after, mover) : null;
    const line = pvs[t] ? buildPvSteps(boards[t], mover, pvs[t]!) : [];
    const differs = line.length > 0 && line[0].uci !== step.uci;
    return {
      index: t,
      notation: step.notation,
      side: mover,
      move: step.move,
      evalRedAfter: after,
      cpLoss: loss,
      quality: loss === null ? null : classifyCpLoss(loss),
      bestMove: differs ? line[0].move : null,
      bestNotation: differs ? line[0].notation : null,
      bestLine: differs ? line.slice(0, BEST_LINE_MAX_STEPS) : [],
    };
  });
}

export class GameReviewAnalysis {
  private readonly startFen: string;
  private readonly moves: string[];
  private readonly startSide: Side;
  private readonly steps: PvStep[];
  private readonly boards: Board[];
  private values: (number | null)[];
  private pvs: (string | null)[];
  private status: ReviewStatus = 'starting';
  private errorMessage: string | null = null;
  private snapshot: GameReviewSnapshot;
  private listeners = new Set<() => void>();
  private service: EngineService | null = null;
  private engine: EngineChannel | null = null;

  constructor(input: { startFen: string; uciMoves: readonly string[] }) {
    this.startFen = input.startFen.trim();
    const replay = replayForReview(this.startFen, input.uciMoves);
    this.steps = replay.steps;
    this.boards = replay.boards;
    this.startSide = replay.startSide;
    this.moves = this.steps.map((s) => s.uci);
    this.values = this.boards.map(() => null);
    this.pvs = this.boards.map(() => null);
    this.snapshot = this.build();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): GameReviewSnapshot => this.snapshot;

  connect(link: EngineLink): () => void {
    if (!this.startFen) return () => {};
    if (!validateFenForEngine(this.startFen).ok) {
      this.setError(ILLEGAL_POSITION_KEY);
      return () => {};
    }
    this.service = engineServiceFor(link);
    const engine = this.service.open({
      onStarted: () => this.beginAnalysis(),
      onReady: () => {
        if (this.status === 'analyzing') this.analyse(0);
      },
      onError: (message) => this.setError(message),
      onStartFailed: (message) => this.setError(message),
    });
    this.engine = engine;
    return () => engine.close();
  }

  private beginAnalysis(): void {
    this.values = this.boards.map(() => null);
    this.pvs = this.boards.map(() => null);
    this.status = 'analyzing';
    this.publish();
  }

  /** Feeds one engine output line to the page's engine service (the link does this; tests may too). */
  handleLine(line: string): void {
    this.service?.handleLine(line);
  }

  private sideAt(p: number): Side {
    return p % 2 === 0 ? this.startSide : otherSide(this.startSide);
  }

  private analyse(start: number): void {
    for (let p = start; ; p++) {
      if (p >= this.boards.length) {
        this.status = 'done';
        this.publish();
        return;
      }
      const side = this.sideAt(p);
      if (isCheckmated(this.boards[p], side)) {
        this.values[p] = side === 'red' ? -MATE_CP : MATE_CP;
        this.publish();
        continue;
      }
      let best: UciInfo | null = null;
      this.engine?.search(
        { position: { startFen: this.startFen, moves: this.moves.slice(0, p) }, lines: 1, depth: REVIEW_DEPTH },
        {
          onInfo: (info, line) => {
            // Only the engine's preferred line counts.
            if (line === 1 && (info.scoreCp !== null || info.mate !== null)) best = info;
          },
          onBestMove: () => {
            this.values[p] = best ? evalRedCp(best, this.sideAt(p)) : null;
            this.pvs[p] = best?.pv ?? null;
            this.publish();
            this.analyse(p + 1);
          },
        },
      );
      return;
    }
  }

  private setError(message: string): void {
    this.status = 'error';
    this.errorMessage = message;
    this.publish();
  }

  private build(): GameReviewSnapshot {
    return {
      status: this.status,
      errorMessage: this.errorMessage,
      boards: this.boards,
      steps: this.steps,
      reviews: buildMoveReviews(this.steps, this.boards, this.values, this.pvs),
      evalsRed: [...this.values],
      analyzedCount: this.values.filter((v) => v !== null).length,
      totalPositions: this.boards.length,
    };
  }

  private publish(): void {
    this.snapshot = this.build();
    for (const l of [...this.listeners]) l();
  }
}
