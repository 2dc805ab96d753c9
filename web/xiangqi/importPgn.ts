// PGN files of xiangqi games: header tags, comments, nested variations, and
// moves in ICCS coordinates, Chinese notation or WXF notation.
import {
  applyValidatedMove,
  boardFromFen,
  boardToFen,
  cloneBoard,
  initialBoard,
  moveToUci,
  type Board,
  type Side,
} from './importCore';
import { isPlayableStart, setupSide } from './importFen';
import { parseMoveText, resolveMoveText } from './importMoveText';
import {
  MAX_PGN_TEXT_LENGTH,
  MAX_PGN_VARIATION_DEPTH,
  MAX_TREE_DEPTH,
  MAX_TREE_NODES,
  appendComment,
  cleanInfoText,
  compactGameInfo,
  formatPlayers,
  mainlineFromTree,
  type ImportBatch,
  type ImportedGame,
  type MoveTreeNode,
} from './importTree';

export function isPgnFileName(name: string): boolean {
  return name.trim().toLowerCase().endsWith('.pgn');
}

export interface PgnGameText {
  tags: Record<string, string>;
  moveText: string;
}

const TAG_LINE = /^\s*\[([A-Za-z0-9_]+)\s*"(.*)"\]\s*$/;

/** Splits PGN text into games: each a set of tags and the move text after them. */
export function splitPgnGames(text: string): PgnGameText[] {
  const lines = text.replace(/^\ufeff/, '').replace(/\r\n?/g, '\n').split('\n');
  const games: PgnGameText[] = [];
  let tags: Record<string, string> = {};
  let tagCount = 0;
  let moveLines: string[] = [];
  let hasMoves = false;
  const finish = () => {
    if (tagCount > 0 || hasMoves) games.push({ tags, moveText: moveLines.join('\n') });
    tags = {};
    tagCount = 0;
    moveLines = [];
    hasMoves = false;
  };
  for (const line of lines) {
    const tag = TAG_LINE.exec(line);
    if (tag) {
      if (hasMoves) finish();
      tags[tag[1]] = tag[2];
      tagCount++;
      continue;
    }
    moveLines.push(line);
    if (line.trim() !== '') hasMoves = true;
  }
  finish();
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
  let t = raw.replace(FULL_WIDTH_ASCII, (c) => String.fromCharCode(c.charCodeAt(0) - 0xfee0)).trim();
  t = t.replace(/^\d+\.+/, '');
  if (t === '' || /^\.+$/.test(t) || /^\d+$/.test(t) || /^\$\d+$/.test(t) || RESULT_TOKENS.has(t)) return null;
  t = t.replace(/[!?#+]+$/, '');
  return t === '' ? null : t;
}

/** Tokens of a game's move text, in order. */
export function tokenizePgnMoves(text: string): PgnToken[] {
  const tokens: PgnToken[] = [];
  let move = '';
  const endMove = () => {
    if (move !== '') tokens.push({ kind: 'move', text: move });
    move = '';
  };
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '{') {
      endMove();
      const close = text.indexOf('}', i + 1);
      const end = close < 0 ? text.length : close;
      const body = text.slice(i + 1, end).replace(/\r\n?/g, '\n').trim();
      if (body !== '') tokens.push({ kind: 'comment', text: body });
      i = end;
    } else if (ch === ';') {
      endMove();
      const nl = text.indexOf('\n', i + 1);
      const end = nl < 0 ? text.length : nl;
      const body = text.slice(i + 1, end).trim();
      if (body !== '') tokens.push({ kind: 'comment', text: body });
      i = end;
    } else if (ch === '(' || ch === ')') {
      endMove();
      tokens.push({ kind: ch === '(' ? 'open' : 'close' });
    } else if (/\s/.test(ch)) {
      endMove();
    } else {
      move += ch;
    }
  }
  endMove();
  return tokens;
}

interface Cursor {
  board: Board;
  side: Side;
  list: MoveTreeNode[];
  ply: number;
  before: { board: Board; side: Side; list: MoveTreeNode[] } | null;
  last: MoveTreeNode | null;
  dead: boolean;
}

export interface PgnTree {
  moveTree: MoveTreeNode[];
  openingComment?: string;
  truncated: boolean;
}

/** Builds the move tree of one game's move text from its start position. */
export function buildPgnTree(moveText: string, board: Board, side: Side): PgnTree {
  const root: MoveTreeNode[] = [];
  let cursor: Cursor = { board, side, list: root, ply: 0, before: null, last: null, dead: false };
  const saved: Cursor[] = [];
  // Variations opened past the depth bound are read as dead lines; only their count is kept.
  let ignoredDepth = 0;
  let openingComment: string | undefined;
  let nodes = 0;
  let truncated = false;

  for (const token of tokenizePgnMoves(moveText)) {
    switch (token.kind) {
      case 'open':
        if (saved.length >= MAX_PGN_VARIATION_DEPTH || ignoredDepth > 0) {
          ignoredDepth++;
          truncated = true;
          break;
        }
        saved.push(cursor);
        cursor =
          !cursor.dead && cursor.last && cursor.before
            ? { ...cursor.before, ply: cursor.ply - 1, before: null, last: null, dead: false }
            : { ...cursor, dead: true };
        break;
      case 'close':
        if (ignoredDepth > 0) ignoredDepth--;
        else if (saved.length > 0) cursor = saved.pop()!;
        break;
      case 'comment':
        if (cursor.dead || ignoredDepth > 0) break;
        if (cursor.last) cursor.last.comment = appendComment(cursor.last.comment, token.text);
        else if (saved.length === 0) openingComment = appendComment(openingComment, token.text);
        break;
      case 'move': {
        if (cursor.dead || ignoredDepth > 0) break;
        const text = cleanMoveToken(token.text);
        if (text === null) break;
        if (nodes >= MAX_TREE_NODES || cursor.ply >= MAX_TREE_DEPTH) {
          cursor.dead = true;
          truncated = true;
          break;
        }
        const parsed = parseMoveText(text);
        const move = parsed && resolveMoveText(cursor.board, cursor.side, parsed);
        const next = move ? cloneBoard(cursor.board) : null;
        if (!move || !next || !applyValidatedMove(next, move.from, move.to, cursor.side).ok) {
          cursor.dead = true;
          break;
        }
        const node: MoveTreeNode = { uci: moveToUci(move.from, move.to), children: [] };
        cursor.list.push(node);
        nodes++;
        cursor.before = { board: cursor.board, side: cursor.side, list: cursor.list };
        cursor.board = next;
        cursor.side = cursor.side === 'red' ? 'black' : 'red';
        cursor.list = node.children;
        cursor.last = node;
        cursor.ply++;
        break;
      }
    }
  }
  return { moveTree: root, openingComment, truncated };
}

function tagValue(tags: Record<string, string>, name: string): string | undefined {
  return cleanInfoText(tags[name]);
}

function readGame(game: PgnGameText): ImportedGame | null {
  const fenTag = game.tags.FEN?.trim();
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
  if (!isPlayableStart(board)) return null;
  const tree = buildPgnTree(game.moveText, board, side);
  if (!fenTag && tree.moveTree.length === 0) return null;

  const red = tagValue(game.tags, 'Red') ?? tagValue(game.tags, 'White');
  const black = tagValue(game.tags, 'Black');
  const out: ImportedGame = {
    fen: boardToFen(board, side),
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

export function parsePgnGames(text: string): ImportBatch<ImportedGame> {
  if (text.length > MAX_PGN_TEXT_LENGTH) return { ok: [], invalidCount: 1 };
  const games = splitPgnGames(text);
  if (games.length === 0) return { ok: [], invalidCount: 1 };
  const out: ImportBatch<ImportedGame> = { ok: [], invalidCount: 0 };
  for (const g of games) {
    try {
      const game = readGame(g);
      if (game) out.ok.push(game);
      else out.invalidCount++;
    } catch {
      out.invalidCount++;
    }
  }
  return out;
}
