// Half-moves played with the rules core and their layout as an item record's
// numbered rows: a line that forks into several continuations becomes a
// footnote with one variant per continuation, as the reader expects (the line
// ends at the fork; every continuation, the main one first, lives in the
// footnote's variants).
import { getSquare, type Board, type Piece, type Side, type Square } from '../../web/xiangqi/board';
import type { Footnote, FootnoteVariant, MoveResult, MoveRow, RecordedFromTo } from '../../web/xiangqi/cuc';
import { applyValidatedMove, isInCheck, isMoveLegal } from '../../web/xiangqi/moves';
import { applyNotation, notationFromMove } from '../../web/xiangqi/notation';
import { parseUciMove } from '../../web/xiangqi/uci';
import { cloneBoard, otherSide } from '../../web/xiangqi/board';

export interface Half {
  side: Side;
  uci: string;
  notation: string;
  from: Square;
  to: Square;
  piece: Piece;
  captured?: Piece;
  check: boolean;
  /** Prose shown after this half-move. */
  note?: string;
  /** Squares written beside the notation when the notation alone would name another move. */
  fromTo?: RecordedFromTo;
}

/** Plays a move given in engine squares, or answers null when the rules refuse it. */
export function playUci(board: Board, side: Side, uci: string): { half: Half; after: Board } | null {
  const mv = parseUciMove(uci);
  if (!mv) return null;
  const piece = getSquare(board, mv.from.col, mv.from.row);
  if (!piece || piece.side !== side) return null;
  if (!isMoveLegal(board, mv.from, mv.to, side).ok) return null;
  const captured = getSquare(board, mv.to.col, mv.to.row) ?? undefined;
  const plain = notationFromMove(board, mv.from, mv.to, piece);
  const after = cloneBoard(board);
  applyValidatedMove(after, mv.from, mv.to, side);
  const check = isInCheck(after, otherSide(side));
  const notation = check ? `${plain}(T)` : plain;
  const half: Half = { side, uci, notation, from: mv.from, to: mv.to, piece, check };
  if (captured) half.captured = captured;
  // The notation names a file and an action; with several like pieces on a
  // file it may name another piece than the one moved.
  const read = applyNotation(board, notation, side);
  if (
    !read.ok ||
    read.move.from.col !== mv.from.col ||
    read.move.from.row !== mv.from.row ||
    read.move.to.col !== mv.to.col ||
    read.move.to.row !== mv.to.row
  ) {
    half.fromTo = [
      [mv.from.col, mv.from.row],
      [mv.to.col, mv.to.row],
    ];
  }
  return { half, after };
}

/** A line of half-moves that may end in a fork of several continuations (the first is the main one). */
export interface LinePlan {
  halves: Half[];
  fork?: LinePlan[];
  /** Outcome written on the last row of a line that does not fork. */
  result?: MoveResult;
  /** Prose about a continuation, shown with its branch. */
  description?: string;
}

/** The step and the half of the item's ply p (0-based) for a given first mover. */
export function plyPlace(ply: number, first: Side): { step: number; side: Side } {
  if (first === 'red') return { step: 1 + Math.floor(ply / 2), side: ply % 2 === 0 ? 'red' : 'black' };
  return { step: 1 + Math.floor((ply + 1) / 2), side: ply % 2 === 0 ? 'black' : 'red' };
}

const FOOTNOTE_IDS = 'abcdefghijklmnopqrstuvwxyz';

/**
 * Lays a line out as rows (from ply `startPly` of an item whose first mover is
 * `first`) with its footnotes. A line forks at most once, so a footnote takes
 * the letter of its depth: a fork inside a variant never shares its id with
 * the footnote the variant belongs to (the reader and the solver tell a
 * sibling variant from a nested one by that id).
 */
export function layOutLine(
  plan: LinePlan,
  first: Side,
  startPly = 0,
  depth = 0,
): { moves: MoveRow[]; footnotes: Footnote[] } {
  const rows = new Map<number, MoveRow>();
  const rowAt = (step: number): MoveRow => {
    let row = rows.get(step);
    if (!row) {
      row = { step, red: null, black: null };
      rows.set(step, row);
    }
    return row;
  };
  plan.halves.forEach((h, i) => {
    const { step, side } = plyPlace(startPly + i, first);
    if (side !== h.side) throw new Error(`half-move ${h.uci} is ${h.side}'s but ply ${startPly + i} is ${side}'s`);
    const row = rowAt(step);
    if (side === 'red') {
      row.red = h.notation;
      if (h.fromTo) row.redFromTo = h.fromTo;
      if (h.note) row.note = h.note;
    } else {
      row.black = h.notation;
      if (h.fromTo) row.blackFromTo = h.fromTo;
      if (h.note) row.blackNote = h.note;
    }
  });
  const footnotes: Footnote[] = [];
  const forkPly = startPly + plan.halves.length;
  if (plan.fork && plan.fork.length > 0) {
    const { step, side } = plyPlace(forkPly, first);
    // The row that leads into the fork: the fork's own row when black's half
    // forks (red's half stays), else the row before it.
    const host = side === 'black' ? rowAt(step) : rows.get(step - 1);
    if (!host) throw new Error('a line cannot fork before its first move');
    const id = FOOTNOTE_IDS[depth]!;
    host.footnotes = [...(host.footnotes ?? []), id];
    const variants: FootnoteVariant[] = plan.fork.map((alt, i) => {
      const laid = layOutLine(alt, first, forkPly, depth + 1);
      const v: FootnoteVariant = { label: String(i + 1), moves: laid.moves };
      if (laid.footnotes.length) v.footnotes = laid.footnotes;
      if (alt.halves[0]) v.altMove = alt.halves[0].notation;
      if (alt.description) v.description = alt.description;
      return v;
    });
    const fn: Footnote = { id, atStep: step, variants };
    if (side === 'black') fn.side = 'black';
    footnotes.push(fn);
  }
  const moves = [...rows.values()].sort((a, b) => a.step - b.step);
  if ((!plan.fork || plan.fork.length === 0) && plan.result && moves.length)
    moves[moves.length - 1]!.result = plan.result;
  return { moves, footnotes };
}

/** Every half-move of a plan's main continuation, forks followed through their first variant. */
export function mainHalves(plan: LinePlan): Half[] {
  return plan.fork?.length ? [...plan.halves, ...mainHalves(plan.fork[0]!)] : [...plan.halves];
}
