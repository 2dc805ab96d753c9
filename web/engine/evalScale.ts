// One number line for engine scores and one grading of moves, shared by the
// coach and the game review. UCI reports scores from the side to move's view;
// here everything is turned into centipawns from red's view, with a forced
// mate folded onto the same line so that charts and losses need no special
// cases.

import { applyValidatedMove, cloneBoard, parseUciMove, type Board, type Move, type Side } from '../xiangqi';
import { notationFromMove } from '../xiangqi/notation';
import type { UciInfo } from './uciInfo';

export type { Side };

/** The value of a forced mate on the centipawn line. */
export const MATE_CP = 30000;

export type MoveQuality = 'best' | 'good' | 'inaccuracy' | 'mistake' | 'blunder';

export const COACH_MIN_DEPTH = 6;

type ScoredInfo = Pick<UciInfo, 'scoreCp' | 'mate'>;

export function scoreForRedPerspective(info: ScoredInfo, sideToMove: Side): { cp: number | null; mate: number | null } {
  const sign = sideToMove === 'black' ? -1 : 1;
  if (info.mate !== null && info.mate !== undefined) return { cp: null, mate: info.mate * sign };
  if (info.scoreCp !== null && info.scoreCp !== undefined) return { cp: info.scoreCp * sign, mate: null };
  return { cp: null, mate: null };
}

/**
 * Centipawns from red's view, or null without a score. A nearer mate lies
 * further from 0. "mate 0" means the side to move is already mated: with
 * red to move that is black's win (-30000), with black to move red's.
 */
export function evalRedCp(info: ScoredInfo, sideToMove: Side): number | null {
  const sign = sideToMove === 'black' ? -1 : 1;
  if (info.mate !== null && info.mate !== undefined) {
    const m = info.mate * sign;
    if (m > 0) return MATE_CP - m;
    if (m < 0) return -MATE_CP - m;
    // Folding 0 by sign would make it +0 whoever is mated.
    return sideToMove === 'red' ? -MATE_CP : MATE_CP;
  }
  if (info.scoreCp !== null && info.scoreCp !== undefined) return info.scoreCp * sign;
  return null;
}

/** How much the mover's position got worse, never negative. */
export function cpLoss(before: number, after: number, mover: Side): number {
  const loss = mover === 'red' ? before - after : after - before;
  return Math.max(loss, 0);
}

export function classifyCpLoss(loss: number): MoveQuality {
  if (loss < 30) return 'best';
  if (loss < 90) return 'good';
  if (loss < 200) return 'inaccuracy';
  if (loss < 500) return 'mistake';
  return 'blunder';
}

export function shouldAlertCoach(quality: MoveQuality): boolean {
  return quality === 'mistake' || quality === 'blunder';
}

export function coachBeforeFromInfo(
  info: UciInfo,
  side: Side,
  options: { minDepth?: number; bestmoveUci?: string | null } = {},
): { evalRedBefore: number; bestUci: string } | null {
  const minDepth = options.minDepth ?? COACH_MIN_DEPTH;
  if ((info.depth ?? 0) < minDepth) return null;
  const evalRedBefore = evalRedCp(info, side);
  if (evalRedBefore === null) return null;
  let bestUci: string | null | undefined = options.bestmoveUci;
  if (!bestUci || bestUci === '(none)') {
    bestUci = (info.pv ?? '').trim().split(/\s+/)[0] || null;
  }
  if (!bestUci || bestUci === '(none)') return null;
  return { evalRedBefore, bestUci };
}

export function parsePvUciMoves(pv: string | null | undefined): string[] {
  if (!pv) return [];
  const text = pv.trim();
  if (!text) return [];
  return text.split(/\s+/).filter((t) => t.length >= 4);
}

/** One playable move of an engine line. */
export interface PvStep {
  index: number;
  uci: string;
  notation: string;
  move: Move;
}

/**
 * The moves of an engine line as steps from `board` with `side` to move. The
 * first token that cannot be read or played ends the line: everything after
 * it would be played from a position that does not exist.
 */
export function buildPvSteps(board: Board, side: Side, pv: string | null | undefined): PvStep[] {
  const steps: PvStep[] = [];
  const work = cloneBoard(board);
  let mover = side;
  for (const uci of parsePvUciMoves(pv)) {
    const parsed = parseUciMove(uci);
    if (!parsed) break;
    const piece = work[parsed.from.row]?.[parsed.from.col];
    if (!piece || piece.side !== mover) break;
    const notation = notationFromMove(work, parsed.from, parsed.to, piece);
    const check = applyValidatedMove(work, parsed.from, parsed.to, mover);
    if (!check.ok) break;
    const move: Move = { side: mover, notation, piece, from: parsed.from, to: parsed.to };
    if (check.captured) move.captured = check.captured;
    steps.push({ index: steps.length + 1, uci, notation, move });
    mover = mover === 'red' ? 'black' : 'red';
  }
  return steps;
}
