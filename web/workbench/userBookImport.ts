// Reading the user's own game files into importable rows, and the rows into
// the draft items of one personal book. Pure: the file chooser that hands the
// files in lives in userBookPicker.ts.
import type { Board } from '../xiangqi/board';
import { decodeTextFile } from '../xiangqi/gbk';
import { parseCbrPosition, readCblLibrary, type SlicedReadOptions } from '../xiangqi/importCbr';
import { parseImportFens, titleFromFileName, titlesForFileFens } from '../xiangqi/importFen';
import { parsePgnGames } from '../xiangqi/importPgn';
import {
  MAX_BINARY_FILE_BYTES,
  MAX_LIBRARY_FILE_BYTES,
  MAX_PGN_TEXT_LENGTH,
  type GameInfo,
  type ImportedGame,
  type MoveTreeNode,
} from '../xiangqi/importTree';
import { parseXqfPosition } from '../xiangqi/importXqf';

export type ImportRow = {
  id: string;
  title: string;
  fen: string;
  board: Board;
  uciMoves?: string[];
  moveTree?: MoveTreeNode[];
  gameInfo?: GameInfo;
  groupPath?: string[];
  fileChapter?: string;
  /** The name of the file the row was read from. */
  fileName?: string;
};

/**
 * Why a file gave no rows, so the notice can say so: past its kind's size
 * bound, empty, not a file of any kind we read, a game file that holds no
 * readable game, or FEN text without one valid position.
 */
export type ImportProblemKind = 'too_large' | 'empty' | 'not_recognized' | 'no_games' | 'no_valid_fen';
export type ImportProblem = { kind: ImportProblemKind; name: string };

export type ImportFileResult = {
  rows: ImportRow[];
  invalidCount: number;
  tooLarge?: true;
  problem?: ImportProblem;
};

/** How a caller lets the page breathe while a large file is read, and hears how far it came. */
export type ImportReadOptions = Partial<SlicedReadOptions>;

/** What one file offers the reader: its name, its size when known, and its content. */
export type ImportFile = {
  name: string;
  size?: number;
  readBytes: () => Promise<Uint8Array>;
  groupPath?: string[];
};

const IMPORTABLE_ENDINGS = ['.xqf', '.pgn', '.cbl', '.cbr', '.fen', '.txt'];

/**
 * Largest file of each kind that is read at all: the readers' own bounds.
 * A larger file is not even loaded into the page (a stray disk image in a
 * picked folder must not take the memory), and counts as one invalid entry.
 */
export function maxImportFileBytes(name: string): number {
  const lower = name.trim().toLowerCase();
  if (lower.endsWith('.cbl')) return MAX_LIBRARY_FILE_BYTES;
  // PGN text is bounded in characters; GBK takes at most two bytes for one.
  if (lower.endsWith('.pgn')) return 2 * MAX_PGN_TEXT_LENGTH;
  return MAX_BINARY_FILE_BYTES;
}

/**
 * Most items one import may make. A personal collection of ten thousand
 * games imports in seconds; past this the book would take the page's memory
 * and a long write at every change, so the import is refused whole and says so.
 */
export const MAX_IMPORT_ROWS = 20_000;

export function isImportablePositionFile(name: string): boolean {
  const lower = name.trim().toLowerCase();
  return IMPORTABLE_ENDINGS.some((ending) => lower.endsWith(ending));
}

// ---- natural name order

const collator = new Intl.Collator('en', { sensitivity: 'base' });

function nameRuns(name: string): string[] {
  const trimmed = name.trim();
  return trimmed === '' ? [''] : (trimmed.match(/\d+|\D+/g) ?? ['']);
}

const isDigits = (run: string) => run !== '' && run.charCodeAt(0) >= 48 && run.charCodeAt(0) <= 57;

function compareDigitRuns(a: string, b: string): number {
  const x = a.replace(/^0+/, '');
  const y = b.replace(/^0+/, '');
  if (x.length !== y.length) return x.length - y.length;
  if (x !== y) return x < y ? -1 : 1;
  return a.length - b.length;
}

/** Natural order of file names: 2.xqf before 10.xqf, game2 before game, "7" before "007". */
export function compareImportNames(a: string, b: string): number {
  const ra = nameRuns(a);
  const rb = nameRuns(b);
  const n = Math.max(ra.length, rb.length);
  for (let i = 0; i < n; i++) {
    const x = ra[i] ?? '';
    const y = rb[i] ?? '';
    const dx = isDigits(x);
    const dy = isDigits(y);
    let c: number;
    if (dx && dy) c = compareDigitRuns(x, y);
    else if (dx) c = -1;
    else if (dy) c = 1;
    else c = collator.compare(x, y);
    if (c !== 0) return c;
  }
  return 0;
}

/** The folder names of a path relative to the picked folder's parent (the file name left out). */
export function groupPathFromWebRelativePath(path: string): string[] {
  const parts = path
    .split(/[/\\]/)
    .map((p) => p.trim())
    .filter((p) => p !== '');
  return parts.length <= 1 ? [] : parts.slice(0, -1);
}

// ---- rows of one file

export function importRowId(now = Date.now()): string {
  return `imp-${now.toString(36)}-${Math.random().toString(36).slice(2, 7)}`;
}

function entryTitles(fileName: string, count: number): string[] {
  return titlesForFileFens(fileName, count);
}

function rowFromGame(game: ImportedGame, title: string, groupPath: string[] | undefined): ImportRow {
  const row: ImportRow = { id: importRowId(), title, fen: game.fen, board: game.board };
  if (game.uciMoves.length > 0) row.uciMoves = game.uciMoves;
  if (game.moveTree.length > 0) row.moveTree = game.moveTree;
  if (game.gameInfo) row.gameInfo = game.gameInfo;
  if (groupPath && groupPath.length > 0) row.groupPath = [...groupPath];
  return row;
}

function rowsFromGames(
  fileName: string,
  games: ImportedGame[],
  groupPath: string[] | undefined,
  fileChapter?: string,
): ImportRow[] {
  const titles = entryTitles(fileName, games.length);
  return games.map((game, k) => {
    const row = rowFromGame(game, game.title?.trim() || titles[k], groupPath);
    if (fileChapter) row.fileChapter = fileChapter;
    return row;
  });
}

/**
 * Text that is not text: decoding left many replacement or control
 * characters (a picture or a word-processor file renamed to .txt or .pgn).
 */
export function looksLikeBinaryText(text: string): boolean {
  const sample = text.slice(0, 8192);
  if (sample === '') return false;
  let odd = 0;
  for (let i = 0; i < sample.length; i++) {
    const c = sample.charCodeAt(i);
    if (c === 0xfffd || c === 0 || (c < 32 && c !== 9 && c !== 10 && c !== 13)) odd++;
  }
  return odd / sample.length > 0.1;
}

/**
 * The rows of one picked file, read by the reader its name calls for. A file
 * that cannot be read or parsed, or that is larger than its kind may be,
 * gives no rows and counts as one invalid entry, with the reason; it never
 * stops the import. With `pause`, a library is read in slices.
 */
export async function rowsFromImportFile(file: ImportFile, options: ImportReadOptions = {}): Promise<ImportFileResult> {
  const name = file.name.trim();
  const lower = name.toLowerCase();
  const groupPath = file.groupPath && file.groupPath.length > 0 ? file.groupPath : undefined;
  const failed = (kind: ImportProblemKind): ImportFileResult => ({
    rows: [],
    invalidCount: 1,
    ...(kind === 'too_large' ? { tooLarge: true as const } : {}),
    problem: { kind, name },
  });
  if (file.size !== undefined && file.size > maxImportFileBytes(name)) return failed('too_large');
  let bytes: Uint8Array;
  try {
    bytes = await file.readBytes();
  } catch {
    return { rows: [], invalidCount: 1 };
  }
  if (bytes.length > maxImportFileBytes(name)) return failed('too_large');
  if (bytes.length === 0) return failed('empty');
  const withProblem = (result: ImportFileResult, kind: ImportProblemKind): ImportFileResult =>
    result.rows.length > 0 ? result : { ...result, problem: { kind, name } };
  try {
    const fileTitle = titleFromFileName(name);
    if (lower.endsWith('.xqf') || lower.endsWith('.cbr')) {
      const game = lower.endsWith('.xqf') ? parseXqfPosition(bytes) : parseCbrPosition(bytes);
      return { rows: [rowFromGame(game, game.title?.trim() || fileTitle, groupPath)], invalidCount: 0 };
    }
    if (lower.endsWith('.cbl')) {
      const library = await readCblLibrary(bytes, {
        pause: options.pause ?? (async () => {}),
        ...(options.onProgress ? { onProgress: options.onProgress } : {}),
        // Without a way to pause, one slice: the reading runs straight through.
        sliceMs: options.pause ? options.sliceMs : Number.POSITIVE_INFINITY,
      });
      return withProblem(
        { rows: rowsFromGames(name, library.ok, groupPath, fileTitle), invalidCount: library.invalidCount },
        'no_games',
      );
    }
    const text = decodeTextFile(bytes);
    if (looksLikeBinaryText(text)) return failed('not_recognized');
    if (lower.endsWith('.pgn')) {
      const batch = parsePgnGames(text);
      return withProblem(
        { rows: rowsFromGames(name, batch.ok, groupPath), invalidCount: batch.invalidCount },
        'no_games',
      );
    }
    const fens = text.replace(/\r\n?/g, '\n').trim();
    if (fens === '') return failed('empty');
    const batch = parseImportFens(fens);
    const titles = entryTitles(name, batch.ok.length);
    const rows = batch.ok.map((p, k) => {
      const row: ImportRow = { id: importRowId(), title: titles[k], fen: p.fen, board: p.board };
      if (groupPath) row.groupPath = [...groupPath];
      return row;
    });
    return withProblem({ rows, invalidCount: batch.invalidCount }, 'no_valid_fen');
  } catch {
    // The binary readers refuse a file without their magic, or too damaged to hold a position.
    return failed('not_recognized');
  }
}

export type ImportOutcome =
  | { ok: true; rows: ImportRow[]; invalidCount: number; tooLarge: number }
  | {
      ok: false;
      reason: 'cancelled' | 'empty' | 'none_valid' | 'read' | 'too_many';
      invalidCount?: number;
      tooLarge?: number;
      /** For "none_valid": why the first file that said why gave nothing. */
      problem?: ImportProblem;
    };

/**
 * Reads the files one after another and gathers their rows. Stops with
 * "too_many" as soon as the rows pass `maxRows`: such an import is refused
 * whole rather than cut somewhere the user did not choose.
 */
export async function rowsFromImportFiles(
  files: readonly ImportFile[],
  emptyReason: 'read' | 'empty',
  maxRows = MAX_IMPORT_ROWS,
  options: ImportReadOptions & { onFile?: (name: string) => void } = {},
): Promise<ImportOutcome> {
  const rows: ImportRow[] = [];
  let invalidCount = 0;
  let tooLarge = 0;
  let problem: ImportProblem | undefined;
  for (const file of files) {
    options.onFile?.(file.name);
    const result = await rowsFromImportFile(file, options);
    invalidCount += result.invalidCount;
    if (result.tooLarge) tooLarge++;
    problem ??= result.problem;
    for (const row of result.rows) rows.push({ ...row, fileName: file.name });
    if (rows.length > maxRows) return { ok: false, reason: 'too_many' };
  }
  if (rows.length > 0) return { ok: true, rows, invalidCount, tooLarge };
  if (invalidCount > 0)
    return { ok: false, reason: 'none_valid', invalidCount, tooLarge, ...(problem ? { problem } : {}) };
  return { ok: false, reason: emptyReason };
}

/** A picked folder's files: the importable ones in natural order of their names, then of their paths. */
export function sortFolderFiles<T extends { name: string; relativePath: string }>(files: readonly T[]): T[] {
  return files
    .filter((f) => isImportablePositionFile(f.name))
    .sort((a, b) => compareImportNames(a.name, b.name) || compareImportNames(a.relativePath, b.relativePath));
}

// ---- drafts

export type UserBookDraft = {
  title: string;
  fen: string;
  uciMoves?: string[];
  moveTree?: MoveTreeNode[];
  gameInfo?: GameInfo;
  chapterPath?: string[];
};

/** The first folder name every row shares, or none. */
export function sharedGroupRoot(rows: readonly ImportRow[]): string | undefined {
  let root: string | undefined;
  for (const row of rows) {
    const first = row.groupPath?.[0]?.trim();
    if (!first) return undefined;
    if (root === undefined) root = first;
    else if (root !== first) return undefined;
  }
  return root;
}

export function draftItemsFromImportRows(rows: readonly ImportRow[]): {
  defaultTitle?: string;
  items: UserBookDraft[];
} {
  const root = sharedGroupRoot(rows);
  // The rows are the import's own and are dropped once the book is made, so
  // the drafts take their moves over instead of copying trees of a million nodes.
  const items = rows.map((row) => {
    const draft: UserBookDraft = { title: row.title.trim(), fen: row.fen };
    if (row.uciMoves) draft.uciMoves = row.uciMoves;
    if (row.moveTree) draft.moveTree = row.moveTree;
    if (row.gameInfo) draft.gameInfo = row.gameInfo;
    const folders = (row.groupPath ?? []).map((p) => p.trim()).filter((p) => p !== '');
    if (root !== undefined && folders[0] === root) folders.shift();
    if (row.fileChapter) folders.push(row.fileChapter);
    if (folders.length > 0) draft.chapterPath = folders;
    return draft;
  });
  const title = root ?? importTitle(rows);
  return title === undefined ? { items } : { defaultTitle: title, items };
}

/**
 * The name of a book made from picked files: the file's name when they all
 * come from one, else the first game's event, else the first file's name.
 */
function importTitle(rows: readonly ImportRow[]): string | undefined {
  const files = new Set(rows.map((r) => r.fileName?.trim()).filter((f) => !!f));
  const first = rows[0]?.fileName?.trim();
  if (files.size === 1 && first) return titleFromFileName(first);
  const event = rows.find((r) => r.gameInfo?.event?.trim())?.gameInfo?.event?.trim();
  if (event) return event;
  return first ? titleFromFileName(first) : undefined;
}
