// CBR game records and CBL libraries of them (UTF-16LE texts, little-endian numbers).
import { normalizeBoard, PIECES, type Board, type PieceType, type Side, type Square } from './board';
import { boardToFen } from './fen';
import { startProblem } from './importFen';
import {
  MAX_BINARY_FILE_BYTES,
  MAX_COMMENT_LENGTH,
  MAX_LIBRARY_FILE_BYTES,
  MAX_TREE_DEPTH,
  MAX_TREE_NODES,
  compactGameInfo,
  fileMoveBudget,
  mainlineFromTree,
  resumeAfterClosedSubtree,
  sideFromFirstMove,
  titleFromParts,
  validateRawTree,
  type ImportBatch,
  type ImportedGame,
  type MoveBudget,
  type RawMoveNode,
  type RawTreeLevel,
} from './importTree';

export interface CblLibrary extends ImportBatch<ImportedGame> {
  libName?: string;
}

const CBR_MAGIC = 'CCBridge Record\u0000';
const CBL_MAGIC = 'CCBridgeLibrary\u0000';
export const CBR_MIN_LENGTH = 2218;
const ROOT_OFFSET = 2214;
const BOARD_OFFSET = 2120;
const SIDE_OFFSET = 2116;
const PIECE_CODES: Record<number, PieceType> = { 1: 'X', 2: 'M', 3: 'T', 4: 'S', 5: 'Tg', 6: 'P', 7: 'C' };

// Move and root record flags.
const FLAG_NO_CHILDREN = 1;
const FLAG_SIBLING = 2;
const FLAG_COMMENT = 4;

// Library layout: an index of fixed-size entries, then records in 4 KiB slots.
const CBL_NAME_OFFSET = 64;
const CBL_NAME_MAX = 512;
const CBL_INDEX_OFFSET = 66_624;
const CBL_ENTRY_SIZE = 276;
const CBL_SLOT_SIZE = 4096;
const CBL_MAX_CAPACITY = 1 << 20;

export function isCbrFileName(name: string): boolean {
  return name.trim().toLowerCase().endsWith('.cbr');
}

export function isCblFileName(name: string): boolean {
  return name.trim().toLowerCase().endsWith('.cbl');
}

function hasMagic(bytes: Uint8Array, at: number, magic: string): boolean {
  if (at < 0 || at + magic.length > bytes.length) return false;
  for (let i = 0; i < magic.length; i++) if (bytes[at + i] !== magic.charCodeAt(i)) return false;
  return true;
}

/** UTF-16LE text of a byte range, up to its first zero code unit, trimmed. */
export function decodeUtf16Le(bytes: Uint8Array, start: number, length: number): string {
  const end = Math.min(bytes.length, start + Math.max(0, length));
  const parts: string[] = [];
  let units: number[] = [];
  for (let i = start; i + 1 < end; i += 2) {
    const u = bytes[i] | (bytes[i + 1] << 8);
    if (u === 0) break;
    units.push(u);
    if (units.length >= 4096) {
      parts.push(String.fromCharCode(...units));
      units = [];
    }
  }
  parts.push(String.fromCharCode(...units));
  // Stale bytes after a terminator can leave lone surrogates; show them as U+FFFD.
  return parts
    .join('')
    .replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '\ufffd')
    .replace(/[\u0000\s]+$/, '')
    .trim();
}

function squareOfIndex(index: number): Square | null {
  return index >= 0 && index < 90 ? { col: index % 9, row: 9 - Math.floor(index / 9) } : null;
}

function readBoard(bytes: Uint8Array): Board {
  const board = normalizeBoard(null);
  for (let i = 0; i < 90; i++) {
    const code = bytes[BOARD_OFFSET + i];
    const side: Side | null = code >= 17 && code <= 23 ? 'red' : code >= 33 && code <= 39 ? 'black' : null;
    if (!side) continue;
    const sq = squareOfIndex(i)!;
    board[sq.row][sq.col] = PIECES[side][PIECE_CODES[code & 15]];
  }
  return board;
}

interface CbrTree {
  openingComment?: string;
  roots: RawMoveNode[];
  truncated: boolean;
}

/**
 * Reads the root record at 2214 and the tree after it: node, its children's
 * subtrees, then its next sibling. Reading ends when the tree closes; running
 * out of data or into a bad length keeps what was complete.
 */
export function readCbrTree(bytes: Uint8Array): CbrTree {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let pos = ROOT_OFFSET;
  let truncated = false;
  const readComment = (): string | undefined | null => {
    if (pos + 4 > bytes.length) return null;
    const len = view.getInt32(pos, true);
    pos += 4;
    if (len < 0 || len > bytes.length - pos) return null;
    if (len > MAX_COMMENT_LENGTH * 2) truncated = true;
    const text = decodeUtf16Le(bytes, pos, Math.min(len, MAX_COMMENT_LENGTH * 2));
    pos += len;
    return text;
  };

  if (pos + 4 > bytes.length) return { roots: [], truncated: true };
  const rootFlags = bytes[pos];
  pos += 4;
  let openingComment: string | undefined;
  if (rootFlags & FLAG_COMMENT) {
    const c = readComment();
    if (c === null) return { roots: [], truncated: true };
    openingComment = c || undefined;
  }
  const roots: RawMoveNode[] = [];
  if (rootFlags & FLAG_NO_CHILDREN) return { openingComment, roots, truncated };

  const levels: RawTreeLevel[] = [];
  let into: RawMoveNode[] | null = roots;
  let kept = 0;
  let records = 0;
  for (;;) {
    if (pos + 4 > bytes.length) {
      // A file that stops before its first move record simply has no moves.
      if (records > 0) truncated = true;
      break;
    }
    const flags = bytes[pos];
    const from = bytes[pos + 2];
    const to = bytes[pos + 3];
    const allZero = flags === 0 && bytes[pos + 1] === 0 && from === 0 && to === 0;
    pos += 4;
    records++;
    let closed = allZero; // an all-zero record closes the list it stands in
    if (!allZero) {
      let comment: string | undefined;
      if (flags & FLAG_COMMENT) {
        const c = readComment();
        if (c === null) {
          truncated = true;
          break;
        }
        comment = c || undefined;
      }
      let node: RawMoveNode | null = null;
      if (into) {
        if (kept >= MAX_TREE_NODES) {
          truncated = true;
          break;
        }
        node = { from: squareOfIndex(from), to: squareOfIndex(to), children: [] };
        if (comment) node.comment = comment;
        into.push(node);
        kept++;
      }
      if (!(flags & FLAG_NO_CHILDREN)) {
        levels.push({ into, parentSibling: (flags & FLAG_SIBLING) !== 0 });
        if (node && levels.length >= MAX_TREE_DEPTH) truncated = true;
        into = node && levels.length < MAX_TREE_DEPTH ? node.children : null;
        continue;
      }
      closed = !(flags & FLAG_SIBLING);
    }
    if (!closed) continue;
    const resumed = resumeAfterClosedSubtree(levels);
    if (!resumed) break;
    into = resumed.into;
  }
  return { openingComment, roots, truncated };
}

function boardIsEmpty(board: Board): boolean {
  return board.every((r) => r.every((p) => !p));
}

/** Reads one record; its moves come out of `budget`, the whole library's when it is one of many. */
export function parseCbrPosition(bytes: Uint8Array, budget: MoveBudget = fileMoveBudget()): ImportedGame {
  if (bytes.length < CBR_MIN_LENGTH) throw new Error('CBR: file quá ngắn');
  if (!hasMagic(bytes, 0, CBR_MAGIC)) throw new Error('CBR: không phải file CBR');
  if (bytes.length > MAX_BINARY_FILE_BYTES) throw new Error('CBR: file quá lớn');
  const board = readBoard(bytes);
  const kings = startProblem(board);
  if (kings) throw new Error(`CBR: ${kings}`);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const fileSide: Side = view.getUint16(SIDE_OFFSET, true) === 1 ? 'red' : 'black';

  const tree = readCbrTree(bytes);
  const side = sideFromFirstMove(board, tree.roots, fileSide);
  const check = startProblem(board, side);
  if (check) throw new Error(`CBR: ${check}`);
  const moveTree = validateRawTree(board, side, tree.roots, budget);

  const title = decodeUtf16Le(bytes, 180, 128);
  const event = decodeUtf16Le(bytes, 692, 64);
  const red = decodeUtf16Le(bytes, 1076, 64);
  const black = decodeUtf16Le(bytes, 1300, 64);
  const game: ImportedGame = { fen: boardToFen(board, side), board, uciMoves: mainlineFromTree(moveTree), moveTree };
  const t = titleFromParts(title, event, red, black);
  if (t) game.title = t;
  const info = compactGameInfo({ event, red, black, openingComment: tree.openingComment });
  if (info) game.gameInfo = info;
  if (tree.truncated || budget.spent) game.truncated = true;
  return game;
}

/** Record ranges from the library's index, or null when the index cannot be trusted. */
function indexedRecords(bytes: Uint8Array): { start: number; end: number }[] | null {
  if (bytes.length < CBL_INDEX_OFFSET) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const capacity = view.getUint32(60, true);
  if (capacity < 1 || capacity > CBL_MAX_CAPACITY) return null;
  const dataStart = CBL_INDEX_OFFSET + capacity * CBL_ENTRY_SIZE;
  if (dataStart > bytes.length) return null;
  const out: { start: number; end: number }[] = [];
  let slot = 0;
  for (let k = 0; k < capacity; k++) {
    const e = CBL_INDEX_OFFSET + k * CBL_ENTRY_SIZE;
    const kind = view.getInt32(e, true);
    if (kind === 0) continue;
    const slots = view.getInt32(e + 8, true);
    const length = view.getInt32(e + 12, true);
    if (slots < 1 || length < 1 || length > slots * CBL_SLOT_SIZE) return null;
    const start = dataStart + slot * CBL_SLOT_SIZE;
    if (start + length > bytes.length || !hasMagic(bytes, start, CBR_MAGIC)) return null;
    out.push({ start, end: start + length });
    slot += slots;
  }
  return out.length > 0 ? out : null;
}

/** Record ranges found by scanning for the record magic, each running to the next one; found as they are read. */
function* scannedRecords(bytes: Uint8Array): Generator<{ start: number; end: number }> {
  const first = CBR_MAGIC.charCodeAt(0);
  let previous = -1;
  for (let i = bytes.indexOf(first); i >= 0 && i + CBR_MAGIC.length <= bytes.length; i = bytes.indexOf(first, i + 1)) {
    if (hasMagic(bytes, i, CBR_MAGIC)) {
      if (previous >= 0) yield { start: previous, end: i };
      previous = i;
      i += CBR_MAGIC.length - 1;
    }
  }
  if (previous >= 0) yield { start: previous, end: bytes.length };
}

/**
 * Records read in a row that gave no game before the library is given up as
 * holding none: a real library's first games come long before this, and a
 * file of nothing but record markers would otherwise be walked to its end.
 */
export const CBL_FRUITLESS_RECORDS = 1_000;

/** How many records are read between two progress reports (and, for the sliced reader, pauses). */
const CBL_SLICE_RECORDS = 200;

/**
 * The library's records read one after another; yields the share of the file
 * read so far every few records, so a caller can report progress and let the
 * page breathe in between. `result` fills as it goes.
 */
function* readCblSteps(bytes: Uint8Array, result: CblLibrary): Generator<number> {
  if (bytes.length < 16) throw new Error('CBL: file quá ngắn');
  if (!hasMagic(bytes, 0, CBL_MAGIC)) throw new Error('CBL: không phải file CBL');
  if (bytes.length > MAX_LIBRARY_FILE_BYTES) throw new Error('CBL: file quá lớn');
  const libName =
    bytes.length > CBL_NAME_OFFSET ? decodeUtf16Le(bytes, CBL_NAME_OFFSET, CBL_NAME_MAX) || undefined : undefined;
  if (libName) result.libName = libName;
  // One budget for the whole library: past it, the record being read keeps
  // what it has and the later records are not read.
  const budget = fileMoveBudget();
  let seen = 0;
  let fruitless = 0;
  for (const { start, end } of indexedRecords(bytes) ?? scannedRecords(bytes)) {
    seen++;
    if (seen % CBL_SLICE_RECORDS === 0) yield end / bytes.length;
    if (budget.spent || budget.left <= 0) {
      result.truncated = true;
      break;
    }
    if (result.ok.length === 0 && fruitless >= CBL_FRUITLESS_RECORDS) break;
    // Too short to be a record: counted without building the error a read would throw.
    if (end - start < CBR_MIN_LENGTH) {
      result.invalidCount++;
      fruitless++;
      continue;
    }
    const record = bytes.subarray(start, end);
    // Records with an empty board are the library's section headings, not games.
    if (boardIsEmpty(readBoard(record))) continue;
    try {
      result.ok.push(parseCbrPosition(record, budget));
    } catch {
      result.invalidCount++;
      fruitless++;
    }
  }
  if (seen === 0) result.invalidCount = 1;
  if (budget.spent) result.truncated = true;
}

export function parseCblLibrary(bytes: Uint8Array): CblLibrary {
  const result: CblLibrary = { ok: [], invalidCount: 0 };
  for (const _ of readCblSteps(bytes, result)) {
    // read to the end
  }
  return result;
}

export type SlicedReadOptions = {
  /** Lets the page's other work run; called between slices of records. */
  pause: () => Promise<void>;
  /** The share of the file read so far, 0 to 1. */
  onProgress?: (share: number) => void;
  /** How long one slice may run before the next pause, in milliseconds. */
  sliceMs?: number;
};

/**
 * `parseCblLibrary` in slices: a large library is read a few milliseconds at
 * a time with a pause between slices, so the page keeps drawing and can show
 * how far the reading has come.
 */
export async function readCblLibrary(bytes: Uint8Array, options: SlicedReadOptions): Promise<CblLibrary> {
  const result: CblLibrary = { ok: [], invalidCount: 0 };
  const sliceMs = options.sliceMs ?? 16;
  let sliceStart = Date.now();
  for (const share of readCblSteps(bytes, result)) {
    if (Date.now() - sliceStart < sliceMs) continue;
    options.onProgress?.(share);
    await options.pause();
    sliceStart = Date.now();
  }
  options.onProgress?.(1);
  return result;
}
