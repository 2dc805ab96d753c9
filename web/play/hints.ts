// Engine lines offered as hints: their ordering, the window of near-best lines
// that are shown, the move the engine plays from a MultiPV table, and the
// hint a finished search gives.
import { buildMove, parseUciMove, type Board, type Move, type Side } from '../xiangqi';

/** One engine line, scored from the side to move's view. */
export interface HintPv {
  uci: string;
  scoreCp: number | null;
  mate: number | null;
}

/** MultiPV line number → the line's first move and score. */
export type HintTable = ReadonlyMap<number, HintPv>;

export const HINT_MAX_MOVETIME_MS = 8000;
export const HINT_MAX_LOSS_CP = 90;

export function hintScoreValue(pv: HintPv): number {
  if (pv.mate != null) {
    if (pv.mate > 0) return 1_000_000 - pv.mate;
    if (pv.mate < 0) return -1_000_000 - pv.mate;
    return -1_000_000;
  }
  return pv.scoreCp ?? 0;
}

export function orderHintPvs(table: HintTable, fallbackUci?: string | null): HintPv[] {
  if (table.size === 0) {
    return fallbackUci ? [{ uci: fallbackUci, scoreCp: null, mate: null }] : [];
  }
  return [...table.entries()].sort((a, b) => a[0] - b[0]).map(([, pv]) => pv);
}

/** Keeps the first line and every later, different move within maxLoss of it. */
export function selectHintPvs(pvs: readonly HintPv[], maxLoss: number = HINT_MAX_LOSS_CP): HintPv[] {
  if (pvs.length === 0) return [];
  const top = hintScoreValue(pvs[0]);
  const taken = new Set<string>();
  const kept: HintPv[] = [];
  pvs.forEach((pv, i) => {
    if (taken.has(pv.uci)) return;
    if (i > 0 && top - hintScoreValue(pv) > maxLoss) return;
    taken.add(pv.uci);
    kept.push(pv);
  });
  return kept;
}

export function bestHintUci(table: HintTable, fallbackUci?: string | null): string | null {
  return orderHintPvs(table, fallbackUci)[0]?.uci ?? null;
}

/**
 * The hint a finished search gives on `board`, `side` to move: its near-best
 * lines (every line when the user chose how many) and those lines' moves.
 */
export function hintFromSearch(
  table: HintTable,
  bestmove: string | null,
  userLines: number | null,
  board: Board,
  side: Side,
): { lines: HintPv[]; moves: Move[] } {
  const window = userLines == null ? HINT_MAX_LOSS_CP : Infinity;
  const lines = selectHintPvs(orderHintPvs(table, bestmove), window);
  const moves: Move[] = [];
  for (const pv of lines) {
    const parsed = parseUciMove(pv.uci);
    const built = parsed ? buildMove(board, parsed.from, parsed.to, side) : null;
    if (built) moves.push(built.move);
  }
  return { lines, moves };
}
