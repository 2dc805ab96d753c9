// Checking recorded lines against the rules: half-moves, whole move lists, and
// a main line with its tree of footnote variations, reporting where a line
// goes wrong.
import { cloneBoard, colToFile, getSquare, type Board, type Side, type Square } from './board';
import type { Footnote, MoveRow, RecordedFromTo } from './cuc';
import { fromToSquares, type GameState } from './gameState';
import { applyValidatedMove, isMoveLegal, isMoveLegalAuditReplay, type MoveCheck } from './moves';
import { applyNotation, computeDestination, parseNotation } from './notation';

export { isMoveLegalAuditReplay };

export interface LineValidationOptions {
  stopOnFirstError?: boolean;
  auditReplay?: boolean;
  checkNotation?: boolean;
}

export interface LineValidationError {
  step: number;
  side: Side;
  notation: string | null;
  reason: string;
  path?: string;
  sourceTag?: string;
}

export function notationMatchesCoords(board: Board, notation: string, side: Side, from: Square, to: Square): boolean {
  const parsed = parseNotation(notation);
  if (!parsed) return false;
  const piece = getSquare(board, from.col, from.row);
  if (!piece || piece.side !== side || piece.type !== parsed.type) return false;
  const dest = computeDestination(parsed, from, side);
  if (!dest || dest.col !== to.col || dest.row !== to.row) return false;
  return colToFile(from.col, side) === parsed.fromFile;
}

/** Checks one half-move and tells which squares it moves between when it passes. */
function checkHalfMove(
  board: Board,
  side: Side,
  notation: string | null | undefined,
  fromTo: RecordedFromTo | { from: Square; to: Square } | null | undefined,
  options: LineValidationOptions,
): MoveCheck {
  const squares = fromToSquares(fromTo);
  if (squares) {
    const { from, to } = squares;
    const check = options.auditReplay ? isMoveLegalAuditReplay(board, from, to) : isMoveLegal(board, from, to, side);
    if (check.ok && options.checkNotation && notation && !notationMatchesCoords(board, notation, side, from, to)) {
      return {
        ok: false,
        reason: `Ký pháp "${notation}" không khớp tọa độ (${from.col},${from.row})\u2192(${to.col},${to.row})`,
      };
    }
    return check;
  }
  if (!notation) return { ok: false, reason: 'Thiếu ký pháp và fromTo' };
  const found = applyNotation(board, notation, side);
  if (!found.ok) return found;
  return isMoveLegal(board, found.move.from, found.move.to, side);
}

export function validateHalfMove(
  board: Board,
  side: Side,
  notation: string | null | undefined,
  fromTo: RecordedFromTo | { from: Square; to: Square } | null | undefined,
  options: LineValidationOptions = {},
): MoveCheck {
  return checkHalfMove(board, side, notation, fromTo, options ?? {});
}

function isGameState(value: GameState | Board): value is GameState {
  return !!value && !Array.isArray(value) && 'board' in value;
}

/** Validates rows from a position on a copy; failing half-moves are reported and not applied. */
export function validateMoveSequence(
  stateOrBoard: GameState | Board,
  rows: MoveRow[],
  options: LineValidationOptions = {},
): LineValidationError[] {
  const board = cloneBoard(isGameState(stateOrBoard) ? stateOrBoard.board : stateOrBoard);
  return validateOnBoard(board, rows, options ?? {});
}

// Works in place on the given board.
function validateOnBoard(board: Board, rows: MoveRow[], options: LineValidationOptions): LineValidationError[] {
  const stop = options.stopOnFirstError !== false;
  const errors: LineValidationError[] = [];
  for (const row of rows ?? []) {
    const halves: [Side, string | null | undefined, RecordedFromTo | undefined][] = [
      ['red', row.red, row.redFromTo],
      ['black', row.black, row.blackFromTo],
    ];
    for (const [side, notation, pair] of halves) {
      if (!notation && !fromToSquares(pair)) continue;
      const check = checkHalfMove(board, side, notation, pair, options);
      if (check.ok) {
        applyValidatedMove(board, check.from, check.to, side, { auditReplay: true });
      } else {
        errors.push({ step: row.step, side, notation: notation ?? null, reason: check.reason });
        if (stop) return errors;
      }
    }
  }
  return errors;
}

export function areMovesValid(
  stateOrBoard: GameState | Board,
  rows: MoveRow[],
  options: LineValidationOptions = {},
): boolean {
  return validateMoveSequence(stateOrBoard, rows, options).length === 0;
}

/** The recorded from-to pairs, each row's red pair then its black pair. */
export function movesToHalves(rows: MoveRow[]): RecordedFromTo[] {
  const halves: RecordedFromTo[] = [];
  for (const row of rows ?? []) {
    if (row.redFromTo) halves.push(row.redFromTo);
    if (row.blackFromTo) halves.push(row.blackFromTo);
  }
  return halves;
}

/**
 * Applies, in place, the recorded pairs of rows up to the half-move (step,
 * side) — with beforeStep, up to any half of that step. Halves without a pair
 * or refused by the rules are skipped; an empty from square ends the walk.
 */
export function replayMainlinePrefix(
  board: Board,
  rows: MoveRow[],
  step: number,
  side: Side,
  beforeStep = false,
): Board {
  for (const row of rows ?? []) {
    if (row.step > step) break;
    for (const half of ['red', 'black'] as const) {
      if (row.step === step && (beforeStep || half === side || side === 'red')) return board;
      const squares = fromToSquares(half === 'red' ? row.redFromTo : row.blackFromTo);
      if (!squares) continue;
      if (!getSquare(board, squares.from.col, squares.from.row)) return board;
      applyValidatedMove(board, squares.from, squares.to, half);
    }
  }
  return board;
}

const rowHasHalf = (row: MoveRow | undefined, side: Side) =>
  !!row &&
  (side === 'red' ? !!row.red || !!fromToSquares(row.redFromTo) : !!row.black || !!fromToSquares(row.blackFromTo));

export function forkBeforeStep(mainRows: MoveRow[], step: number, side: Side, variantRows: MoveRow[]): boolean {
  const first = variantRows?.[0];
  if (!first || first.step !== step) return false;
  const mainRow = (mainRows ?? []).find((r) => r.step === step);
  if (!mainRow) return false;
  return rowHasHalf(first, side) && !rowHasHalf(mainRow, side);
}

/** Where a level of rows begins: its first row's step, red when that row has a red move. */
function levelStart(rows: MoveRow[]): { step: number; side: Side } | null {
  const first = rows?.[0];
  if (!first) return null;
  return { step: first.step, side: first.red ? 'red' : 'black' };
}

export interface SplitOptions {
  mainMoves?: MoveRow[];
  beforeStep?: boolean;
}

function applyFlatHalves(board: Board, halves: RecordedFromTo[], count: number): void {
  for (let i = 0; i < Math.min(count, halves.length); i++) {
    const squares = fromToSquares(halves[i]);
    if (!squares || !getSquare(board, squares.from.col, squares.from.row)) return;
    applyValidatedMove(board, squares.from, squares.to, i % 2 === 0 ? 'red' : 'black', { auditReplay: true });
  }
}

/**
 * The board where a variation splits off at (step, side), built on a copy:
 * the main line up to the first enclosing level, each level up to where the
 * next begins, and the innermost one up to the split itself.
 */
export function boardAtSplit(
  board: Board,
  halves: RecordedFromTo[],
  levels: MoveRow[][] | null | undefined,
  step: number,
  side: Side,
  options: SplitOptions = {},
): Board {
  const copy = cloneBoard(board);
  const mainTo = (s: number, sd: Side, before: boolean) => {
    if (options?.mainMoves) replayMainlinePrefix(copy, options.mainMoves, s, sd, before);
    else applyFlatHalves(copy, halves ?? [], 2 * (s - 1) + (sd === 'black' ? 1 : 0));
  };
  const list = (levels ?? []).filter(Array.isArray);
  if (list.length === 0) {
    mainTo(step, side, !!options?.beforeStep);
    return copy;
  }
  const outer = levelStart(list[0]);
  if (outer) mainTo(outer.step, outer.side, false);
  for (let i = 0; i < list.length; i++) {
    const next = list[i + 1];
    const nextStart = next ? levelStart(next) : null;
    const nextHasHalf = !!next?.[0] && (rowHasHalf(next[0], 'red') || rowHasHalf(next[0], 'black'));
    const stopAt = nextStart && nextHasHalf ? nextStart : { step, side };
    replayMainlinePrefix(copy, list[i], stopAt.step, stopAt.side, false);
  }
  return copy;
}

function countVariants(footnotes: Footnote[] | undefined): number {
  let n = 0;
  for (const f of footnotes ?? []) {
    for (const v of f.variants ?? []) n += 1 + countVariants(v.footnotes);
    n += countVariants(f.footnotes);
  }
  return n;
}

export function validateCucTree(
  board: Board,
  mainRows: MoveRow[],
  footnotes: Footnote[] = [],
  options: LineValidationOptions = {},
): { errors: LineValidationError[]; variantCount: number } {
  const stop = options?.stopOnFirstError !== false;
  const variantCount = countVariants(footnotes);
  const errors: LineValidationError[] = [];
  for (const e of validateMoveSequence(board, mainRows, { ...options, stopOnFirstError: stop })) {
    errors.push({ ...e, path: 'mainline' });
  }
  if (stop && errors.length) return { errors, variantCount };

  const halves = movesToHalves(mainRows);
  // Returns true when the walk must end.
  const validateBranch = (
    footnote: Footnote,
    rows: MoveRow[],
    parentRows: MoveRow[],
    levels: MoveRow[][],
    path: string,
    sourceTag: string,
  ): boolean => {
    // A footnote without a side replaces the whole step, from red's half on.
    const side: Side = footnote.side === 'black' ? 'black' : 'red';
    let tries: boolean[];
    if (levels.length === 0) {
      const fork = forkBeforeStep(parentRows, footnote.atStep, side, rows);
      tries = side === 'black' && fork ? [false, true] : [fork];
    } else {
      tries = [false];
    }
    let last: LineValidationError[] = [];
    for (const beforeStep of tries) {
      const split = boardAtSplit(board, halves, levels, footnote.atStep, side, { mainMoves: mainRows, beforeStep });
      last = validateOnBoard(split, rows, { ...options, stopOnFirstError: true });
      if (last.length === 0) break;
    }
    for (const e of last) errors.push({ ...e, path, sourceTag });
    return stop && last.length > 0;
  };

  const walk = (list: Footnote[], parentRows: MoveRow[], levels: MoveRow[][], path: string): boolean => {
    for (const footnote of list ?? []) {
      if ((footnote.variants?.length ?? 0) > 0) {
        for (const variant of footnote.variants!) {
          const vpath = `${path}/fn${footnote.id}/${variant.label}`;
          const rows = variant.moves ?? [];
          if (validateBranch(footnote, rows, parentRows, levels, vpath, variant.sourceTag ?? variant.label))
            return true;
          if (walk(variant.footnotes ?? [], rows, [...levels, rows], vpath)) return true;
        }
      } else if ((footnote.moves?.length ?? 0) > 0) {
        const fpath = `${path}/fn${footnote.id}`;
        const rows = footnote.moves!;
        if (validateBranch(footnote, rows, parentRows, levels, fpath, footnote.id)) return true;
        if (walk(footnote.footnotes ?? [], rows, [...levels, rows], fpath)) return true;
      }
    }
    return false;
  };
  walk(footnotes ?? [], mainRows, [], 'main');
  return { errors, variantCount };
}
