// PGN files of xiangqi games: header tags, comments, nested variations, and
// moves in ICCS coordinates, Chinese notation or WXF notation.
import { boardFromFen, initialBoard, type Board, type Side, type Square } from './board';
import { boardToFen } from './fen';
import { moveToUci } from './uci';
import { isPlayableStart, setupSide } from './importFen';
import { findMoveText, parseMoveText } from './importMoveText';
import {
  MAX_COMMENT_LENGTH,
  MAX_PGN_TEXT_LENGTH,
  MAX_PGN_VARIATION_DEPTH,
  MAX_TREE_DEPTH,
  MAX_TREE_NODES,
  appendComment,
  appendMove,
  exactRoots,
  fileMoveBudget,
  takeMove,
  cleanInfoText,
  compactGameInfo,
  formatPlayers,
  mainlineFromTree,
  type ImportBatch,
  type ImportedGame,
  type MoveBudget,
  type MoveTreeNode,
} from './importTree';
import {
  copyLinePosition,
  lineMoveLegal,
  loadLinePosition,
  newLineMove,
  playLineMove,
  undoLineMove,
  type LineMove,
  type LinePosition,
} from './position';

export function isPgnFileName(name: string): boolean {
  return name.trim().toLowerCase().endsWith('.pgn');
}

export interface PgnGameText {
  tags: Record<string, string>;
  moveText: string;
}

const TAG_LINE = /^\s*\[([A-Za-z0-9_]+)\s*"(.*)"\]\s*$/;

/**
 * Calls fn with each game of the text in order (its tags and the move text
 * after them) until fn answers false. Lines are cut one at a time, so a reader
 * that stops early never splits the rest of a large file.
 */
export function forEachPgnGame(text: string, fn: (game: PgnGameText) => boolean | void): void {
  const body = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  let tags: Record<string, string> = {};
  let tagCount = 0;
  let moveLines: string[] = [];
  let hasMoves = false;
  const finish = (): boolean => {
    const goOn = tagCount > 0 || hasMoves ? fn({ tags, moveText: moveLines.join('\n') }) !== false : true;
    tags = {};
    tagCount = 0;
    moveLines = [];
    hasMoves = false;
    return goOn;
  };
  for (let at = 0; ; ) {
    let end = at;
    while (end < body.length) {
      const c = body.charCodeAt(end);
      if (c === 0x0a || c === 0x0d) break;
      end++;
    }
    const line = body.slice(at, end);
    const tag = TAG_LINE.exec(line);
    if (tag) {
      if (hasMoves && !finish()) return;
      tags[tag[1]] = tag[2];
      tagCount++;
    } else {
      moveLines.push(line);
      if (line.trim() !== '') hasMoves = true;
    }
    if (end >= body.length) break;
    at = end + (body.charCodeAt(end) === 0x0d && body.charCodeAt(end + 1) === 0x0a ? 2 : 1);
  }
  finish();
}

/** Splits PGN text into games: each a set of tags and the move text after them. */
export function splitPgnGames(text: string): PgnGameText[] {
  const games: PgnGameText[] = [];
  forEachPgnGame(text, (g) => {
    games.push(g);
  });
  return games;
}

export type PgnToken =
  | { kind: 'move'; text: string }
  | { kind: 'comment'; text: string }
  | { kind: 'open' }
  | { kind: 'close' };

const FULL_WIDTH_ASCII = /[\uff01-\uff5e]/g;
const RESULT_TOKENS = new Set(['1-0', '0-1', '1/2-1/2', '*']);

/**
 * Cleans a move token: move number, annotations and full-width forms removed.
 * Null when nothing of a move is left.
 */
export function cleanMoveToken(raw: string): string | null {
  // Some programs write the whole move in full-width letters, signs and digits.
  let t = (
    hasFullWidth(raw) ? raw.replace(FULL_WIDTH_ASCII, (c) => String.fromCharCode(c.charCodeAt(0) - 0xfee0)) : raw
  ).trim();
  if (isDigit(t.charCodeAt(0))) {
    // A leading move number with its dots; digits alone are a move number too.
    let i = 1;
    while (isDigit(t.charCodeAt(i))) i++;
    if (i === t.length) return null;
    if (t.charCodeAt(i) === 0x2e) {
      while (t.charCodeAt(i) === 0x2e) i++;
      t = t.slice(i);
    }
  }
  const c0 = t.charCodeAt(0);
  if (t === '' || (c0 === 0x2e && /^\.+$/.test(t)) || (c0 === 0x24 && /^\$\d+$/.test(t))) return null;
  // Results start with "0", "1" or "*"; the test spares hashing every move.
  if ((c0 === 0x30 || c0 === 0x31 || c0 === 0x2a) && RESULT_TOKENS.has(t)) return null;
  let end = t.length;
  while (end > 0 && ANNOTATION.has(t.charCodeAt(end - 1))) end--;
  if (end === 0) return null;
  return end === t.length ? t : t.slice(0, end);
}

// A scan by code unit: moves are a few characters long, too short to pay for a regular expression.
function hasFullWidth(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0xff01 && c <= 0xff5e) return true;
  }
  return false;
}

const ANNOTATION = new Set(['!', '?', '#', '+'].map((c) => c.charCodeAt(0)));

function isDigit(c: number): boolean {
  return c >= 0x30 && c <= 0x39;
}

function isSpace(c: number): boolean {
  return (
    c <= 0x20 ||
    c === 0xa0 ||
    c === 0x3000 ||
    c === 0xfeff ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029
  );
}

export type PgnTokenKind = PgnToken['kind'];

/** Calls fn with each token of a game's move text, in order (text for moves and comments, '' otherwise). */
export function forEachPgnToken(text: string, fn: (kind: PgnTokenKind, text: string) => void): void {
  let start = -1; // start of the move token being collected
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    const plain = c !== 0x7b /* { */ && c !== 0x3b /* ; */ && c !== 0x28 && c !== 0x29 && !isSpace(c);
    if (plain) {
      if (start < 0) start = i;
      continue;
    }
    if (start >= 0) fn('move', text.slice(start, i));
    start = -1;
    if (c === 0x7b) {
      const close = text.indexOf('}', i + 1);
      const end = close < 0 ? text.length : close;
      const body = text
        .slice(i + 1, end)
        .replace(/\r\n?/g, '\n')
        .trim();
      if (body !== '') fn('comment', body);
      i = end;
    } else if (c === 0x3b) {
      const nl = text.indexOf('\n', i + 1);
      const end = nl < 0 ? text.length : nl;
      const body = text.slice(i + 1, end).trim();
      if (body !== '') fn('comment', body);
      i = end;
    } else if (c === 0x28) {
      fn('open', '');
    } else if (c === 0x29) {
      fn('close', '');
    }
  }
  if (start >= 0) fn('move', text.slice(start));
}

/** Tokens of a game's move text, in order. */
export function tokenizePgnMoves(text: string): PgnToken[] {
  const tokens: PgnToken[] = [];
  forEachPgnToken(text, (kind, body) =>
    tokens.push(kind === 'move' || kind === 'comment' ? { kind, text: body } : { kind }),
  );
  return tokens;
}

interface Cursor {
  side: Side;
  /** The move the next one follows; null at the start of the game. */
  parent: MoveTreeNode | null;
  ply: number;
  /** The move the last one followed, and how to take the last one back (meaningful while last is set). */
  beforeParent: MoveTreeNode | null;
  lastMove: LineMove;
  last: MoveTreeNode | null;
  dead: boolean;
  /** The position to go back to when this variation closes; null where the line position was left alone. */
  resume: LinePosition | null;
}

export interface PgnTree {
  moveTree: MoveTreeNode[];
  openingComment?: string;
  truncated: boolean;
}

const otherSide = (side: Side): Side => (side === 'red' ? 'black' : 'red');

// The line position of the last game read, reused by the next one.
let spareLine: LinePosition | undefined;

/**
 * Builds the move tree of one game's move text from its start position,
 * keeping at most what the file's budget has left. The game is replayed on
 * one position, changed in place; a copy is made only where a variation opens.
 */
export function buildPgnTree(
  moveText: string,
  board: Board,
  side: Side,
  budget: MoveBudget = fileMoveBudget(),
): PgnTree {
  const root: MoveTreeNode[] = [];
  let line = loadLinePosition(board, spareLine);
  spareLine = undefined;
  let cursor: Cursor = {
    side,
    parent: null,
    ply: 0,
    beforeParent: null,
    lastMove: newLineMove(),
    last: null,
    dead: false,
    resume: null,
  };
  const legal = (from: Square, to: Square) => lineMoveLegal(line, from, to, cursor.side);
  const saved: Cursor[] = [];
  // Variations opened past the depth bound are read as dead lines; only their count is kept.
  let ignoredDepth = 0;
  let openingComment: string | undefined;
  let nodes = 0;
  let truncated = false;
  const boundedComment = (text: string | undefined) => {
    if (text === undefined || text.length <= MAX_COMMENT_LENGTH) return text;
    truncated = true;
    return text.slice(0, MAX_COMMENT_LENGTH);
  };

  forEachPgnToken(moveText, (kind, tokenText) => {
    switch (kind) {
      case 'open':
        if (saved.length >= MAX_PGN_VARIATION_DEPTH || ignoredDepth > 0) {
          ignoredDepth++;
          truncated = true;
          break;
        }
        saved.push(cursor);
        if (!cursor.dead && cursor.last) {
          // The variation replaces the last move: keep the position after it
          // for the close, and take the move back.
          const resume = copyLinePosition(line);
          undoLineMove(line, cursor.lastMove);
          cursor = {
            side: otherSide(cursor.side),
            parent: cursor.beforeParent,
            ply: cursor.ply - 1,
            beforeParent: cursor.beforeParent,
            lastMove: newLineMove(),
            last: null,
            dead: false,
            resume,
          };
        } else {
          cursor = { ...cursor, dead: true, resume: null };
        }
        break;
      case 'close':
        if (ignoredDepth > 0) ignoredDepth--;
        else if (saved.length > 0) {
          if (cursor.resume) line = cursor.resume;
          cursor = saved.pop()!;
        }
        break;
      case 'comment': {
        if (cursor.dead || ignoredDepth > 0) break;
        if (cursor.last) cursor.last.comment = boundedComment(appendComment(cursor.last.comment, tokenText));
        else if (saved.length === 0) openingComment = boundedComment(appendComment(openingComment, tokenText));
        break;
      }
      case 'move': {
        if (cursor.dead || ignoredDepth > 0) break;
        const text = cleanMoveToken(tokenText);
        if (text === null) break;
        if (nodes >= MAX_TREE_NODES || cursor.ply >= MAX_TREE_DEPTH || budget.left <= 0) {
          if (budget.left <= 0) budget.spent = true;
          cursor.dead = true;
          truncated = true;
          break;
        }
        const parsed = parseMoveText(text);
        const move = parsed && findMoveText(line.board, cursor.side, parsed, legal);
        if (!move) {
          cursor.dead = true;
          break;
        }
        playLineMove(line, move.from, move.to, cursor.lastMove);
        const node: MoveTreeNode = { uci: moveToUci(move.from, move.to), children: [] };
        takeMove(budget);
        appendMove(root, cursor.parent, node);
        nodes++;
        cursor.beforeParent = cursor.parent;
        cursor.side = otherSide(cursor.side);
        cursor.parent = node;
        cursor.last = node;
        cursor.ply++;
        break;
      }
    }
  });
  spareLine = line;
  return { moveTree: exactRoots(root), openingComment, truncated };
}

function tagValue(tags: Record<string, string>, name: string): string | undefined {
  return cleanInfoText(tags[name]);
}

/** A game's start position, shared by every game of the file that gives the same FEN tag (or none). */
interface PgnStart {
  board: Board;
  side: Side;
  fen: string;
}

/**
 * Start positions already read in one file, by FEN tag ('' for none); null
 * when the position cannot start a game. A collection's games mostly start
 * from the same position: one board for all of them instead of one per game.
 */
type PgnStarts = Map<string, PgnStart | null>;

function readStart(fenTag: string): PgnStart | null {
  let board: Board;
  let side: Side;
  if (fenTag) {
    board = boardFromFen(fenTag);
    const field = fenTag.split(/\s+/)[1];
    side = field === 'w' || field === 'r' ? 'red' : field === 'b' ? 'black' : setupSide(board);
  } else {
    board = initialBoard();
    side = 'red';
  }
  if (!isPlayableStart(board, side)) return null;
  // Shared between games: frozen, so a change made through one game cannot
  // show up in another.
  for (const row of board) Object.freeze(row);
  Object.freeze(board);
  return { board, side, fen: boardToFen(board, side) };
}

function readGame(game: PgnGameText, budget: MoveBudget, starts: PgnStarts): ImportedGame | null {
  const fenTag = game.tags.FEN?.trim() ?? '';
  let start = starts.get(fenTag);
  if (start === undefined) {
    start = readStart(fenTag);
    starts.set(fenTag, start);
  }
  if (!start) return null;
  const { board, side } = start;
  const tree = buildPgnTree(game.moveText, board, side, budget);
  if (!fenTag && tree.moveTree.length === 0) return null;

  const red = tagValue(game.tags, 'Red') ?? tagValue(game.tags, 'White');
  const black = tagValue(game.tags, 'Black');
  const out: ImportedGame = {
    fen: start.fen,
    board,
    uciMoves: mainlineFromTree(tree.moveTree),
    moveTree: tree.moveTree,
  };
  const title = tagValue(game.tags, 'Event') ?? (red && black ? formatPlayers({ red, black }) : undefined);
  if (title) out.title = title;
  const info = compactGameInfo({
    event: game.tags.Event,
    site: game.tags.Site,
    date: game.tags.Date,
    round: game.tags.Round,
    red,
    black,
    result: game.tags.Result,
    openingComment: tree.openingComment,
  });
  if (info) out.gameInfo = info;
  if (tree.truncated) out.truncated = true;
  return out;
}

/**
 * Reads every game of a PGN text. When the file's move budget runs out the
 * game being read keeps what it has (marked truncated), the games after it
 * are not read, and the batch is marked truncated.
 */
export function parsePgnGames(text: string, budget: MoveBudget = fileMoveBudget()): ImportBatch<ImportedGame> {
  if (text.length > MAX_PGN_TEXT_LENGTH) return { ok: [], invalidCount: 1 };
  const out: ImportBatch<ImportedGame> = { ok: [], invalidCount: 0 };
  let games = 0;
  const starts: PgnStarts = new Map();
  forEachPgnGame(text, (g) => {
    games++;
    if (budget.left <= 0) {
      out.truncated = true;
      return false;
    }
    try {
      const game = readGame(g, budget, starts);
      if (game) out.ok.push(game);
      else out.invalidCount++;
    } catch {
      out.invalidCount++;
    }
    if (!budget.spent) return true;
    out.truncated = true;
    return false;
  });
  if (games === 0) return { ok: [], invalidCount: 1 };
  return out;
}
