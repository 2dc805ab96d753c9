// The shape and size a book item must have before any screen walks it. An
// item comes from the network: a record of thirty thousand rows, rows that are
// null or lists, or footnotes nested a thousand deep would take the reader
// (and the window with it) down, so such a record is refused here, once,
// when it is read, and the reader shows its error state instead.
import type { Cuc } from '../xiangqi/cuc';
import { validateFenForEngine } from '../xiangqi/setup';

/**
 * Bounds far above any real item (the longest books have a few hundred rows
 * in all and branches a handful deep) and far below what breaks the page.
 */
export const ITEM_LIMITS = {
  /** Deciphered text of one item, checked before it is parsed. */
  maxTextBytes: 4 * 1024 * 1024,
  /** Rows of one line. */
  maxRowsPerLine: 1_000,
  /** Rows of the whole item, every branch counted. */
  maxRows: 5_000,
  /** Footnotes and variants inside one another. */
  maxDepth: 32,
  /** Footnotes of one line, variants of one footnote, methods and rounds of one item. */
  maxListLength: 500,
  /** Any one text field. */
  maxTextLength: 20_000,
} as const;

export class InvalidItemError extends Error {
  constructor(reason: string) {
    super(`Invalid book item: ${reason}`);
    this.name = 'InvalidItemError';
  }
}

export function isInvalidItemError(e: unknown): boolean {
  return typeof e === 'object' && e !== null && (e as { name?: unknown }).name === 'InvalidItemError';
}

type Obj = Record<string, unknown>;

const isObject = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function fail(path: string, what: string): never {
  throw new InvalidItemError(`${path}: ${what}`);
}

function text(o: Obj, field: string, path: string, required = false): void {
  const v = o[field];
  if (v === undefined && !required) return;
  if (typeof v !== 'string') fail(`${path}.${field}`, 'not a text');
  if (v.length > ITEM_LIMITS.maxTextLength) fail(`${path}.${field}`, 'text too long');
}

function textOrNumber(o: Obj, field: string, path: string, required = false): void {
  if (isNumber(o[field])) return;
  text(o, field, path, required);
}

function list(v: unknown, path: string, max: number = ITEM_LIMITS.maxListLength): unknown[] {
  if (!Array.isArray(v)) fail(path, 'not a list');
  if (v.length > max) fail(path, 'too many entries');
  return v;
}

function fromTo(v: unknown, path: string): void {
  if (v === undefined) return;
  const squares = list(v, path, 2);
  if (squares.length !== 2) fail(path, 'not two squares');
  for (const sq of squares) {
    const pair = list(sq, path, 2);
    const [col, row] = pair;
    if (pair.length !== 2 || !Number.isInteger(col) || !Number.isInteger(row)) fail(path, 'not a square');
    if ((col as number) < 0 || (col as number) > 8 || (row as number) < 0 || (row as number) > 9) {
      fail(path, 'square off the board');
    }
  }
}

class Walk {
  rows = 0;

  rowList(v: unknown, path: string): void {
    const rows = list(v, path, ITEM_LIMITS.maxRowsPerLine);
    this.rows += rows.length;
    if (this.rows > ITEM_LIMITS.maxRows) fail(path, 'too many rows in the item');
    rows.forEach((row, i) => this.row(row, `${path}[${i}]`));
  }

  row(v: unknown, path: string): void {
    if (!isObject(v)) fail(path, 'row is not an object');
    if (!isNumber(v.step)) fail(`${path}.step`, 'not a number');
    for (const side of ['red', 'black'] as const) {
      const move = v[side];
      if (move !== null && move !== undefined && typeof move !== 'string') fail(`${path}.${side}`, 'not a move');
      if (typeof move === 'string' && move.length > 64) fail(`${path}.${side}`, 'move too long');
    }
    fromTo(v.redFromTo, `${path}.redFromTo`);
    fromTo(v.blackFromTo, `${path}.blackFromTo`);
    for (const field of ['note', 'blackNote', 'comment', 'result']) text(v, field, path);
    if (v.footnotes !== undefined) {
      list(v.footnotes, `${path}.footnotes`).forEach((id, i) => {
        if (typeof id !== 'string' && !isNumber(id)) fail(`${path}.footnotes[${i}]`, 'not an id');
      });
    }
  }

  footnotes(v: unknown, path: string, depth: number): void {
    if (v === undefined) return;
    if (depth > ITEM_LIMITS.maxDepth) fail(path, 'branches nested too deep');
    list(v, path).forEach((f, i) => this.footnote(f, `${path}[${i}]`, depth));
  }

  footnote(v: unknown, path: string, depth: number): void {
    if (!isObject(v)) fail(path, 'footnote is not an object');
    textOrNumber(v, 'id', path, true);
    if (!isNumber(v.atStep)) fail(`${path}.atStep`, 'not a number');
    if (v.side !== undefined && v.side !== 'red' && v.side !== 'black') fail(`${path}.side`, 'not a side');
    for (const field of ['description', 'altMove']) text(v, field, path);
    if (v.moves !== undefined) this.rowList(v.moves, `${path}.moves`);
    this.footnotes(v.footnotes, `${path}.footnotes`, depth + 1);
    if (v.variants !== undefined) {
      list(v.variants, `${path}.variants`).forEach((variant, i) => {
        const at = `${path}.variants[${i}]`;
        if (!isObject(variant)) fail(at, 'variant is not an object');
        textOrNumber(variant, 'label', at, true);
        for (const field of ['altMove', 'description', 'sourceTag']) text(variant, field, at);
        this.rowList(variant.moves, `${at}.moves`);
        this.footnotes(variant.footnotes, `${at}.footnotes`, depth + 1);
      });
    }
  }

  line(v: unknown, path: string): void {
    if (!isObject(v)) fail(path, 'line is not an object');
    text(v, 'label', path);
    if (v.endsAtFigure !== undefined && !isNumber(v.endsAtFigure)) fail(`${path}.endsAtFigure`, 'not a number');
    this.rowList(v.moves, `${path}.moves`);
    this.footnotes(v.footnotes, `${path}.footnotes`, 1);
  }

  methods(v: unknown, path: string): void {
    if (v === undefined) return;
    list(v, path).forEach((m, i) => {
      const at = `${path}[${i}]`;
      if (!isObject(m)) fail(at, 'method is not an object');
      textOrNumber(m, 'id', at, true);
      for (const field of ['label', 'firstMove', 'introNote']) text(m, field, at);
      this.rowList(m.moves, `${at}.moves`);
      this.footnotes(m.footnotes, `${at}.footnotes`, 1);
    });
  }
}

/**
 * The record as a book item, or `InvalidItemError` saying where it is not
 * one: its fields of the wrong type, past the bounds, or a start position the
 * rules refuse (no king, two kings of a side, a rank too many).
 */
export function checkItemShape(value: unknown): Cuc {
  if (!isObject(value)) fail('item', 'not an object');
  if (!isNumber(value.id)) fail('item.id', 'not a number');
  text(value, 'initialFen', 'item', true);
  if (!validateFenForEngine(value.initialFen as string).ok) fail('item.initialFen', 'not a legal position');
  for (const field of ['title', 'chapterTitle', 'description', 'figureNote']) text(value, field, 'item');
  const walk = new Walk();
  const rounds = value.cuoc === undefined ? [] : list(value.cuoc, 'item.cuoc');
  if (rounds.length === 0) walk.line(value.mainline, 'item.mainline');
  else if (value.mainline !== undefined) walk.line(value.mainline, 'item.mainline');
  walk.methods(value.methods, 'item.methods');
  rounds.forEach((r, i) => {
    const at = `item.cuoc[${i}]`;
    if (!isObject(r)) fail(at, 'round is not an object');
    walk.line(r.mainline, `${at}.mainline`);
    walk.methods(r.methods, `${at}.methods`);
    text(r, 'figureNote', at);
  });
  return value as unknown as Cuc;
}

/**
 * Refuses a record that names another item or book than the one asked for
 * (a valid file served at the wrong path). Only what the record carries is
 * compared: its id always, its book key when it has one.
 */
export function checkItemIdentity(item: Cuc, expected: { id: number; bookKey?: string }): void {
  if (item.id !== expected.id) fail('item.id', `names item ${item.id}, not ${expected.id}`);
  const named = (item as unknown as Obj).bookKey;
  if (expected.bookKey !== undefined && named !== undefined && named !== expected.bookKey) {
    fail('item.bookKey', 'names another book');
  }
}
