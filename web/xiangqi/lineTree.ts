// Walking a book item's tree of lines: the stack of frames that names the line
// on show, where that line starts and which moves it has, the choices offered
// where it ends, and where stepping back, rewinding and going forward lead.
import type { Board, Side } from './board';
import {
  cucRound,
  type Cuc,
  type CucMethod,
  type CucRound,
  type Footnote,
  type FootnoteVariant,
  type MoveRow,
} from './cuc';
import { gameStateFromFen, replay, type GameState, type ReplayEntry } from './gameState';
import type { Move } from './moves';

export type StackFrame =
  | { type: 'main' }
  | { type: 'method'; methodId: number | string }
  | { type: 'footnote'; footnoteId: string }
  | { type: 'variant'; label: string };

export interface ResolvedBranch {
  /** The position where the line begins. */
  startState: GameState;
  /** The line's rows, cut after its last row that branches. */
  moves: MoveRow[];
  footnotes: Footnote[];
  description?: string;
}

export interface NavTarget {
  stack: StackFrame[];
  /** Half-moves of the line already played on the board; 0 is the line's start. */
  step: number;
}

export type ChoiceKind = 'variant' | 'footnote' | 'method';

export interface ChoiceArrow {
  move: Move;
  /** Which half-move of the branch this move is, counting from 1. */
  choiceStep: number;
  label: string;
  kind: ChoiceKind;
  footnoteId?: string;
  methodId?: number | string;
  altMove?: string;
  /** Which of the arrow colours, counted in turn within one collection; the screens pick the colour. */
  colorIndex: number;
}

interface Tree {
  mainline: CucRound['mainline'];
  methods: CucMethod[];
}

function chooseTree(cuc: Cuc, cuocIdx: number): Tree {
  const round = cucRound(cuc, cuocIdx);
  return { mainline: round.mainline, methods: round.methods ?? [] };
}

// Method ids may be numbers or texts; 1 and "1" are different methods.
function frameCode(frame: StackFrame): string {
  switch (frame?.type) {
    case 'main':
      return 'm';
    case 'method':
      return 'c' + (typeof frame.methodId === 'number' ? 'n' : 's') + String(frame.methodId);
    case 'footnote':
      return 'f' + frame.footnoteId;
    case 'variant':
      return 'v' + frame.label;
    default:
      return '?' + String((frame as { type?: unknown } | null)?.type);
  }
}

const resolvedCache = new WeakMap<object, Map<string, ResolvedBranch>>();

export function findFootnote(footnotes: Footnote[] | undefined, id: string): Footnote | null {
  return footnotes?.find((f) => f.id === id) ?? null;
}

export function isPlayableFootnote(footnote: Footnote | null | undefined): boolean {
  return !!footnote && ((footnote.variants?.length ?? 0) > 0 || (footnote.moves?.length ?? 0) > 0);
}

const hasVariants = (f: Footnote | null | undefined): f is Footnote & { variants: FootnoteVariant[] } =>
  !!f && (f.variants?.length ?? 0) > 0;

export function displayBranchLabel(text: string): string {
  const s = String(text);
  if (/^[A-Z]$/.test(s)) return String(s.charCodeAt(0) - 64);
  if (/^[a-z]$/.test(s)) return String(s.charCodeAt(0) - 96);
  return s;
}

/** Keeps rows up to the last one that names a playable footnote; the rest lives in the branches. */
export function truncateMovesAtBranchFootnotes(moves: MoveRow[], footnotes: Footnote[] | undefined): MoveRow[] {
  const rows = moves ?? [];
  const playable = new Set((footnotes ?? []).filter(isPlayableFootnote).map((f) => f.id));
  if (playable.size === 0) return rows.slice();
  let last = -1;
  rows.forEach((row, i) => {
    if (row.footnotes?.some((id) => playable.has(id))) last = i;
  });
  return last < 0 ? rows.slice() : rows.slice(0, last + 1);
}

export function countHalfMoves(moves: MoveRow[]): number {
  let n = 0;
  for (const row of moves ?? []) {
    if (row.red) n++;
    if (row.black) n++;
  }
  return n;
}

export function initialBranchStep(moves: MoveRow[]): number {
  return countHalfMoves(moves) > 0 ? 1 : 0;
}

/** Rows that move the start of a footnote to its branch point. */
function rowsBeforeBranch(rows: MoveRow[], footnote: Footnote): MoveRow[] {
  const out: MoveRow[] = rows.filter((r) => r.step < footnote.atStep);
  if (footnote.side === 'black') {
    const row = rows.find((r) => r.step === footnote.atStep);
    if (row) out.push({ step: row.step, red: row.red, black: null, redFromTo: row.redFromTo });
  }
  return out;
}

export function resolveStack(cuc: Cuc, cuocIdx: number, stack: StackFrame[]): ResolvedBranch {
  if (!Array.isArray(stack) || stack.length === 0) throw new Error('Stack rỗng');
  const key = String(cuocIdx) + stack.map((f) => '\u0001' + frameCode(f)).join('');
  let memo = resolvedCache.get(cuc);
  const hit = memo?.get(key);
  if (hit) return hit;

  const first = stack[0];
  if (first?.type !== 'main' && first?.type !== 'method') throw new Error('Frame đầu phải là main hoặc method');
  const tree = chooseTree(cuc, cuocIdx);
  let start = gameStateFromFen(cuc.initialFen);
  let rows: MoveRow[];
  let footnotes: Footnote[];
  let description: string | undefined;

  if (first.type === 'main') {
    rows = tree.mainline?.moves ?? [];
    footnotes = tree.mainline?.footnotes ?? [];
  } else {
    const method = tree.methods.find((m) => m.id === first.methodId);
    if (!method) throw new Error(`Không tìm thấy Cách ${first.methodId}`);
    const entries = replay(start, tree.mainline?.moves ?? []);
    if (entries.length) start = entries[entries.length - 1].state;
    rows = method.moves ?? [];
    footnotes = method.footnotes ?? [];
    description = method.introNote;
  }

  for (let i = 1; i < stack.length; i++) {
    const frame = stack[i];
    if (frame?.type === 'variant') throw new Error('Variant frame không theo sau footnote');
    if (frame?.type !== 'footnote') throw new Error(`Frame type không hợp lệ ở vị trí ${i}: ${frame?.type}`);
    const footnote = findFootnote(footnotes, frame.footnoteId);
    if (!footnote) throw new Error(`Không tìm thấy footnote ${frame.footnoteId}`);

    const entries = replay(start, rowsBeforeBranch(rows, footnote));
    // A branch that cannot be reached from its recorded moves would start from
    // a wrong position; it fails instead, and the reader shows the main line.
    const failed = entries.find((e) => e.error);
    if (failed) throw new Error(`Không dựng được thế cờ trước footnote ${footnote.id}: ${failed.error}`);
    if (entries.length) start = entries[entries.length - 1].state;

    if (hasVariants(footnote)) {
      const next = stack[i + 1];
      if (next?.type === 'variant') {
        const variant = footnote.variants.find((v) => v.label === next.label);
        if (!variant) throw new Error(`Không tìm thấy variant ${next.label}`);
        rows = variant.moves ?? [];
        footnotes = variant.footnotes ?? [];
        description = variant.description ?? footnote.description;
        i++;
        continue;
      }
      rows = [];
      footnotes = [];
      description = footnote.description;
      break;
    }
    if ((footnote.moves?.length ?? 0) > 0) {
      rows = footnote.moves!;
      footnotes = footnote.footnotes ?? [];
    } else {
      rows = [];
      footnotes = [];
    }
    description = footnote.description;
  }

  const resolved: ResolvedBranch = {
    startState: start,
    moves: truncateMovesAtBranchFootnotes(rows, footnotes),
    footnotes,
  };
  if (description !== undefined) resolved.description = description;
  if (!memo) {
    memo = new Map();
    resolvedCache.set(cuc, memo);
  }
  memo.set(key, resolved);
  return resolved;
}

/** `resolveStack` without the throw, for callers that treat a line that cannot be resolved as none. */
export function tryResolveStack(cuc: Cuc, cuocIdx: number, stack: StackFrame[]): ResolvedBranch | null {
  try {
    return resolveStack(cuc, cuocIdx, stack);
  } catch {
    return null;
  }
}

interface Half {
  side: Side;
  notation: string;
  pair: MoveRow['redFromTo'];
}

function halvesOf(rows: MoveRow[]): Half[] {
  const halves: Half[] = [];
  for (const row of rows) {
    if (row.red) halves.push({ side: 'red', notation: row.red, pair: row.redFromTo });
    if (row.black) halves.push({ side: 'black', notation: row.black, pair: row.blackFromTo });
  }
  return halves;
}

const replayCache = new WeakMap<ResolvedBranch, ReplayEntry[]>();

function lineEntries(line: ResolvedBranch): ReplayEntry[] {
  let entries = replayCache.get(line);
  if (!entries) {
    entries = replay(line.startState, line.moves);
    replayCache.set(line, entries);
  }
  return entries;
}

/**
 * The n-th half-move of a line (from 1) as a move. Replay entries follow the
 * half-moves one to one, so the n-th entry is the position after n of them.
 * When that half-move does not replay, its recorded squares still draw it if
 * the position before it holds a piece there.
 */
function nthHalfMove(line: ResolvedBranch, n: number): Move | null {
  if (n < 1) return null;
  const entries = lineEntries(line);
  const entry = entries[n - 1];
  if (entry?.move && !entry.error) return entry.move;
  const half = halvesOf(line.moves)[n - 1];
  if (!half || !Array.isArray(half.pair)) return null;
  const board = n >= 2 ? entries[n - 2].state.board : line.startState.board;
  const [[fc, fr], [tc, tr]] = half.pair;
  const piece = board[fr]?.[fc];
  if (!piece) return null;
  return { side: half.side, notation: half.notation, piece, from: { col: fc, row: fr }, to: { col: tc, row: tr } };
}

/** Playable footnotes named by the line's last row, in the row's order. */
export function footnotesAtBranchEnd(moves: MoveRow[], footnotes: Footnote[] | undefined): Footnote[] {
  const last = moves?.[moves.length - 1];
  if (!last) return [];
  const out: Footnote[] = [];
  for (const id of last.footnotes ?? []) {
    const f = findFootnote(footnotes, id);
    if (f && isPlayableFootnote(f)) out.push(f);
  }
  return out;
}

function moveKey(move: Move): string {
  return `${move.from.col},${move.from.row},${move.to.col},${move.to.row}`;
}

export function firstDistinctMoveWithStep(
  cuc: Cuc,
  cuocIdx: number,
  stack: StackFrame[],
  usedKeys: Set<string>,
): { move: Move; halves: number } | null {
  const line = tryResolveStack(cuc, cuocIdx, stack);
  if (!line) return null;
  const count = countHalfMoves(line.moves);
  for (let n = 1; n <= count; n++) {
    const move = nthHalfMove(line, n);
    if (!move) continue;
    const key = moveKey(move);
    if (!usedKeys.has(key)) {
      usedKeys.add(key);
      return { move, halves: n };
    }
  }
  const first = nthHalfMove(line, 1);
  if (first) return { move: first, halves: 1 };
  const last = nthHalfMove(line, count);
  return last ? { move: last, halves: count } : null;
}

function arrow(
  found: { move: Move; halves: number },
  label: string,
  kind: ChoiceKind,
  colorIndex: number,
  extra: { footnoteId?: string; methodId?: number | string; altMove?: string },
): ChoiceArrow {
  const a: ChoiceArrow = { move: found.move, choiceStep: found.halves, label, kind, colorIndex };
  if (extra.footnoteId !== undefined) a.footnoteId = extra.footnoteId;
  if (extra.methodId !== undefined) a.methodId = extra.methodId;
  if (extra.altMove !== undefined) a.altMove = extra.altMove;
  return a;
}

export function collectBranchChoiceArrows(
  cuc: Cuc,
  cuocIdx: number,
  stack: StackFrame[],
  footnotes: Footnote[],
): ChoiceArrow[] {
  const used = new Set<string>();
  const arrows: ChoiceArrow[] = [];
  for (const footnote of footnotes ?? []) {
    const fnFrame: StackFrame = { type: 'footnote', footnoteId: footnote.id };
    if (hasVariants(footnote)) {
      for (const variant of footnote.variants) {
        const found = firstDistinctMoveWithStep(
          cuc,
          cuocIdx,
          [...stack, fnFrame, { type: 'variant', label: variant.label }],
          used,
        );
        if (found) {
          arrows.push(
            arrow(found, variant.label, 'variant', arrows.length, {
              footnoteId: footnote.id,
              altMove: variant.altMove,
            }),
          );
        }
      }
    } else if ((footnote.moves?.length ?? 0) > 0) {
      const found = firstDistinctMoveWithStep(cuc, cuocIdx, [...stack, fnFrame], used);
      if (found) {
        arrows.push(
          arrow(found, footnote.id, 'footnote', arrows.length, { footnoteId: footnote.id, altMove: footnote.altMove }),
        );
      }
    }
  }
  return arrows;
}

export function collectMethodChoiceArrows(cuc: Cuc, cuocIdx: number): ChoiceArrow[] {
  const used = new Set<string>();
  const arrows: ChoiceArrow[] = [];
  for (const method of chooseTree(cuc, cuocIdx).methods) {
    const found = firstDistinctMoveWithStep(cuc, cuocIdx, [{ type: 'method', methodId: method.id }], used);
    if (found) {
      arrows.push(
        arrow(found, method.label, 'method', arrows.length, { methodId: method.id, altMove: method.firstMove }),
      );
    }
  }
  return arrows;
}

const isMainOnly = (stack: StackFrame[]) => stack?.length === 1 && stack[0].type === 'main';
const isLoneMethod = (stack: StackFrame[]) => stack?.length === 1 && stack[0].type === 'method';

export function collectAllChoiceArrows(
  cuc: Cuc,
  cuocIdx: number,
  stack: StackFrame[],
  moves: MoveRow[],
  footnotes: Footnote[],
): ChoiceArrow[] {
  const arrows = collectBranchChoiceArrows(cuc, cuocIdx, stack, footnotesAtBranchEnd(moves, footnotes));
  return isMainOnly(stack) ? [...arrows, ...collectMethodChoiceArrows(cuc, cuocIdx)] : arrows;
}

function footnoteOfFrameAt(cuc: Cuc, cuocIdx: number, stack: StackFrame[], index: number): Footnote | null {
  const frame = stack[index];
  if (frame?.type !== 'footnote' || index < 1) return null;
  const line = tryResolveStack(cuc, cuocIdx, stack.slice(0, index));
  return line ? findFootnote(line.footnotes, frame.footnoteId) : null;
}

/** The footnote whose variants are offered at this point, or null. */
export function variantPickFootnote(cuc: Cuc, cuocIdx: number, stack: StackFrame[], step: number): Footnote | null {
  if (!Array.isArray(stack) || stack.length === 0) return null;
  const lastIndex = stack.length - 1;
  const last = stack[lastIndex];
  if (last.type === 'footnote') {
    const f = footnoteOfFrameAt(cuc, cuocIdx, stack, lastIndex);
    return hasVariants(f) ? f : null;
  }
  if (last.type === 'variant' && step === 0) {
    const f = footnoteOfFrameAt(cuc, cuocIdx, stack, lastIndex - 1);
    return hasVariants(f) ? f : null;
  }
  return null;
}

export function parentStackBeforeFootnote(stack: StackFrame[], footnoteId: string): StackFrame[] {
  for (let i = stack.length - 1; i >= 0; i--) {
    const f = stack[i];
    if (f.type === 'footnote' && f.footnoteId === footnoteId) return stack.slice(0, i);
  }
  return stack.slice();
}

export function stacksEqual(a: StackFrame[], b: StackFrame[]): boolean {
  if (a.length !== b.length) return false;
  return a.every((fa, i) => {
    const fb = b[i] as Record<string, unknown>;
    if (fa.type !== fb.type) return false;
    switch (fa.type) {
      case 'method':
        return fa.methodId === fb.methodId;
      case 'footnote':
        return fa.footnoteId === fb.footnoteId;
      case 'variant':
        return fa.label === fb.label;
      default:
        return true;
    }
  });
}

export function boardAtStackEnd(cuc: Cuc, cuocIdx: number, stack: StackFrame[]): Board | null {
  const line = tryResolveStack(cuc, cuocIdx, stack);
  if (!line) return null;
  const entries = lineEntries(line);
  return entries.length ? entries[entries.length - 1].state.board : line.startState.board;
}

export function branchPointBoard(cuc: Cuc, cuocIdx: number, stack: StackFrame[], footnoteId: string): Board | null {
  return tryResolveStack(cuc, cuocIdx, [...stack, { type: 'footnote', footnoteId }])?.startState.board ?? null;
}

function halvesBeforeBranch(rows: MoveRow[], footnote: Footnote): number {
  return countHalfMoves(rowsBeforeBranch(rows, footnote));
}

export function branchPointLastMove(cuc: Cuc, cuocIdx: number, stack: StackFrame[], footnoteId: string): Move | null {
  const line = tryResolveStack(cuc, cuocIdx, stack);
  const footnote = line && findFootnote(line.footnotes, footnoteId);
  if (!line || !footnote) return null;
  const count = halvesBeforeBranch(line.moves, footnote);
  return count > 0 ? nthHalfMove(line, count) : null;
}

export function stackEndLastMove(cuc: Cuc, cuocIdx: number, stack: StackFrame[]): Move | null {
  const line = tryResolveStack(cuc, cuocIdx, stack);
  if (!line) return null;
  const ends = footnotesAtBranchEnd(line.moves, line.footnotes);
  if (ends.length) {
    const count = halvesBeforeBranch(line.moves, ends[0]);
    return count > 0 ? nthHalfMove(line, count) : null;
  }
  const total = countHalfMoves(line.moves);
  return total > 0 ? nthHalfMove(line, total) : null;
}

function endOf(cuc: Cuc, cuocIdx: number, stack: StackFrame[]): NavTarget | null {
  const line = tryResolveStack(cuc, cuocIdx, stack);
  return line ? { stack, step: countHalfMoves(line.moves) } : null;
}

const MAIN_STACK = (): StackFrame[] => [{ type: 'main' }];

export function parentBranchEndTarget(cuc: Cuc, cuocIdx: number, stack: StackFrame[]): NavTarget | null {
  if (!Array.isArray(stack) || stack.length <= 1) return null;
  const parent = stack.slice();
  let removed = false;
  if (parent[parent.length - 1]?.type === 'variant') {
    parent.pop();
    removed = true;
  }
  if (parent.length > 1 && parent[parent.length - 1]?.type === 'footnote') {
    parent.pop();
    removed = true;
  }
  return removed ? endOf(cuc, cuocIdx, parent) : null;
}

export function forkReturnTarget(cuc: Cuc, cuocIdx: number, stack: StackFrame[]): NavTarget | null {
  if (isLoneMethod(stack)) return endOf(cuc, cuocIdx, MAIN_STACK());
  return parentBranchEndTarget(cuc, cuocIdx, stack);
}

export function stepBackTarget(cuc: Cuc, cuocIdx: number, stack: StackFrame[], step: number): NavTarget | null {
  if (step > 1) return { stack, step: step - 1 };
  if (isLoneMethod(stack)) return endOf(cuc, cuocIdx, MAIN_STACK());
  const parent = parentBranchEndTarget(cuc, cuocIdx, stack);
  if (parent) return parent;
  return step > 0 ? { stack, step: step - 1 } : null;
}

/** The end of the current choice path: always the last variant, down to a line with no branch at its end. */
export function currentBranchLastVariantTarget(cuc: Cuc, cuocIdx: number, stack: StackFrame[]): NavTarget {
  const path = stack.slice();
  const lastIndex = path.length - 1;
  const open = footnoteOfFrameAt(cuc, cuocIdx, path, lastIndex);
  if (hasVariants(open)) path.push({ type: 'variant', label: open.variants[open.variants.length - 1].label });
  // A tree is finite; the bound only guards against records that refer to themselves.
  for (let guard = 0; guard < 1000; guard++) {
    const line = tryResolveStack(cuc, cuocIdx, path);
    if (!line) return { stack: path, step: 0 };
    const ends = footnotesAtBranchEnd(line.moves, line.footnotes);
    if (ends.length === 0) return { stack: path, step: countHalfMoves(line.moves) };
    const next = ends[ends.length - 1];
    path.push({ type: 'footnote', footnoteId: next.id });
    if (hasVariants(next)) path.push({ type: 'variant', label: next.variants[next.variants.length - 1].label });
  }
  return { stack: path, step: 0 };
}

// ---------------------------------------------------------------------------
// The reader's navigation, as pure steps over {cuocIdx, stack, step}.

export interface NavState {
  cuocIdx: number;
  stack: StackFrame[];
  step: number;
}

export function initialNavState(): NavState {
  return { cuocIdx: 0, stack: MAIN_STACK(), step: 0 };
}

/** The line on show: the state's stack, or the main line when that does not resolve. */
export function navLine(
  cuc: Cuc,
  state: NavState,
): { stack: StackFrame[]; line: ResolvedBranch; maxStep: number } | null {
  for (const stack of [state.stack, MAIN_STACK()]) {
    const line = tryResolveStack(cuc, state.cuocIdx, stack);
    if (line) return { stack, line, maxStep: countHalfMoves(line.moves) };
  }
  return null;
}

/**
 * The end of the line on show, where its branches are offered. A footnote frame
 * that ends the stack is still a choice between variants when its footnote has
 * them; a footnote with a line of its own ends like any other line, so the
 * branches nested in that line are offered there rather than lost.
 */
export function isAtLineEnd(cuc: Cuc, state: NavState): boolean {
  const nav = navLine(cuc, state);
  if (!nav || state.step < nav.maxStep) return false;
  const lastIndex = nav.stack.length - 1;
  if (nav.stack[lastIndex]?.type !== 'footnote') return true;
  return !hasVariants(footnoteOfFrameAt(cuc, state.cuocIdx, nav.stack, lastIndex));
}

export interface NavChoices {
  arrows: ChoiceArrow[];
  /** The footnote whose variants are offered, if that is what is offered. */
  footnote: Footnote | null;
  /** True when the reader waits for a choice before going on. */
  choosing: boolean;
  /** The board to show while choosing, and its last-move mark. */
  board: Board | null;
  lastMove: Move | null;
}

export function navChoices(cuc: Cuc, state: NavState): NavChoices {
  const none: NavChoices = { arrows: [], footnote: null, choosing: false, board: null, lastMove: null };
  const pick = variantPickFootnote(cuc, state.cuocIdx, state.stack, state.step);
  if (pick) {
    const parent = parentStackBeforeFootnote(state.stack, pick.id);
    const arrows = collectBranchChoiceArrows(cuc, state.cuocIdx, parent, [pick]);
    return {
      arrows,
      footnote: pick,
      choosing: arrows.length > 0,
      board: branchPointBoard(cuc, state.cuocIdx, parent, pick.id),
      lastMove: branchPointLastMove(cuc, state.cuocIdx, parent, pick.id),
    };
  }
  const nav = navLine(cuc, state);
  if (!nav || !isAtLineEnd(cuc, state)) return none;
  const arrows = collectAllChoiceArrows(cuc, state.cuocIdx, nav.stack, nav.line.moves, nav.line.footnotes);
  return {
    arrows,
    footnote: null,
    choosing: arrows.length > 0 && nav.stack.length === 1,
    board: boardAtStackEnd(cuc, state.cuocIdx, nav.stack),
    lastMove: stackEndLastMove(cuc, state.cuocIdx, nav.stack),
  };
}

/** The position after `step` half-moves of the line on show, stopping before the first that fails. */
export function navPosition(
  cuc: Cuc,
  state: NavState,
): { state: GameState; move: Move | null; side: Side | null } | null {
  const nav = navLine(cuc, state);
  if (!nav) return null;
  const entries = lineEntries(nav.line);
  const walk = Math.min(Math.max(state.step, 0), entries.length);
  let last: ReplayEntry | null = null;
  for (let i = 0; i < walk && !entries[i].error; i++) last = entries[i];
  return last
    ? { state: last.state, move: last.move ?? null, side: last.side }
    : { state: nav.line.startState, move: null, side: null };
}

export function jumpTarget(stack: StackFrame[], step: number): NavTarget {
  return { stack, step: Math.max(0, step) };
}

/** Where a pushed frame opens: a footnote with variants at 0 (its variants are offered), else at the first move. */
export function pushFrameTarget(cuc: Cuc, cuocIdx: number, stack: StackFrame[], frame: StackFrame): NavTarget {
  const next = [...stack, frame];
  if (frame.type === 'footnote') {
    const footnote = footnoteOfFrameAt(cuc, cuocIdx, next, next.length - 1);
    if (hasVariants(footnote)) return { stack: next, step: 0 };
  }
  const line = tryResolveStack(cuc, cuocIdx, next);
  return { stack: next, step: line ? initialBranchStep(line.moves) : 0 };
}

/** Opening a branch from its arrow shows the move the arrow drew. */
export function choiceArrowTarget(stack: StackFrame[], arrow: ChoiceArrow): NavTarget {
  const step = arrow.choiceStep;
  if (arrow.kind === 'method') return { stack: [{ type: 'method', methodId: arrow.methodId! }], step };
  const fnFrame: StackFrame = { type: 'footnote', footnoteId: arrow.footnoteId! };
  if (arrow.kind === 'footnote') return { stack: [...stack, fnFrame], step };
  const variantFrame: StackFrame = { type: 'variant', label: arrow.label };
  const last = stack[stack.length - 1];
  const before = stack[stack.length - 2];
  if (last?.type === 'footnote' && last.footnoteId === arrow.footnoteId)
    return { stack: [...stack, variantFrame], step };
  if (last?.type === 'variant' && before?.type === 'footnote' && before.footnoteId === arrow.footnoteId) {
    return { stack: [...stack.slice(0, -1), variantFrame], step };
  }
  return { stack: [...stack, fnFrame, variantFrame], step };
}

/** Rewind: to the end of the enclosing line, else to the start; null (disabled) when already there. */
export function rewindTarget(cuc: Cuc, state: NavState): NavTarget | null {
  const parent = parentBranchEndTarget(cuc, state.cuocIdx, state.stack);
  if (parent) return parent;
  return state.step === 0 ? null : { stack: state.stack, step: 0 };
}

/** Forward to the end of the current choice path; null (disabled) when already there. */
export function forwardToEndTarget(cuc: Cuc, state: NavState): NavTarget | null {
  const target = currentBranchLastVariantTarget(cuc, state.cuocIdx, state.stack);
  return stacksEqual(target.stack, state.stack) && target.step === state.step ? null : target;
}
