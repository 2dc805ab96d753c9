// Moves as PGN files write them: ICCS coordinates, Chinese notation and WXF
// notation, read into a description and then matched against a position.
import { legalBoardAfter, type LegalBoardAfter } from './importTree';
import { findPiecesOnFile, type Board, type PieceType, type Side, type Square } from './board';
import { computeDestination, type ParsedNotation } from './notation';
import { SQUARES } from './moveGen';

export type MoveAction = 'advance' | 'retreat' | 'sideways';
export type PositionWord = 'front' | 'middle' | 'rear';

/** A move in piece notation: which piece, from which file (or by its place on a shared file), where to. */
export interface NotationMoveText {
  kind: 'notation';
  type: PieceType;
  fromFile?: number;
  position?: PositionWord;
  action: MoveAction;
  target: number;
}

export interface CoordinateMoveText {
  kind: 'coordinates';
  from: Square;
  to: Square;
}

export type MoveText = NotationMoveText | CoordinateMoveText;

const CHINESE_POSITION: Record<string, PositionWord> = { 前: 'front', 中: 'middle', 后: 'rear', 後: 'rear' };
const CHINESE_PIECE: Record<string, PieceType> = {
  帅: 'Tg',
  帥: 'Tg',
  将: 'Tg',
  將: 'Tg',
  仕: 'S',
  士: 'S',
  相: 'T',
  象: 'T',
  马: 'M',
  馬: 'M',
  傌: 'M',
  车: 'X',
  車: 'X',
  俥: 'X',
  炮: 'P',
  砲: 'P',
  包: 'P',
  兵: 'C',
  卒: 'C',
};
const CHINESE_ACTION: Record<string, MoveAction> = {
  平: 'sideways',
  进: 'advance',
  進: 'advance',
  上: 'advance',
  退: 'retreat',
  下: 'retreat',
};
const CHINESE_NUMERAL = '一二三四五六七八九';

const WXF_PIECE: Record<string, PieceType> = {
  K: 'Tg',
  A: 'S',
  E: 'T',
  B: 'T',
  H: 'M',
  N: 'M',
  R: 'X',
  C: 'P',
  P: 'C',
};
const WXF_ACTION: Record<string, MoveAction> = { '+': 'advance', '-': 'retreat', '.': 'sideways', '=': 'sideways' };

function numeral(ch: string | undefined): number | null {
  if (ch === undefined) return null;
  const i = CHINESE_NUMERAL.indexOf(ch);
  if (i >= 0) return i + 1;
  return ch >= '1' && ch <= '9' ? Number(ch) : null;
}

function parseChinese(chars: string): NotationMoveText | null {
  // Every character of the notation is in the Basic Multilingual Plane, so
  // indexing by code unit reads it character by character.
  let i = 0;
  const position = CHINESE_POSITION[chars[i]];
  if (position) i++;
  const type = CHINESE_PIECE[chars[i]];
  if (!type) return null;
  i++;
  let fromFile: number | undefined;
  if (!(chars[i] in CHINESE_ACTION)) {
    const f = numeral(chars[i]);
    if (f === null) return null;
    fromFile = f;
    i++;
  }
  const action = CHINESE_ACTION[chars[i]];
  if (!action) return null;
  i++;
  const target = numeral(chars[i]);
  if (target === null || i + 1 !== chars.length) return null;
  if (fromFile === undefined && !position) return null;
  return { kind: 'notation', type, fromFile, position, action, target };
}

function parseWxf(text: string): NotationMoveText | null {
  const s = text.toUpperCase();
  let i = 0;
  let position: PositionWord | undefined;
  if (s[i] === '+' || s[i] === '-') {
    position = s[i] === '+' ? 'front' : 'rear';
    i++;
  }
  const type = WXF_PIECE[s[i]];
  if (!type) return null;
  i++;
  let fromFile: number | undefined;
  if (!position && (s[i] === '+' || s[i] === '-') && s[i + 1] in WXF_ACTION) {
    position = s[i] === '+' ? 'front' : 'rear';
    i++;
  } else if (!position) {
    if (!(s[i] >= '1' && s[i] <= '9')) return null;
    fromFile = Number(s[i]);
    i++;
  }
  const action = WXF_ACTION[s[i]];
  if (!action) return null;
  i++;
  if (!(s[i] >= '1' && s[i] <= '9') || i + 1 !== s.length) return null;
  return { kind: 'notation', type, fromFile, position, action, target: Number(s[i]) };
}

/** Reads a cleaned move token; null when it is in none of the three notations. */
export function parseMoveText(token: string): MoveText | null {
  return parseIccs(token) ?? parseChinese(token) ?? parseWxf(token);
}

/** A letter a..i (either case) and a digit, as a square; null otherwise. */
function iccsSquare(token: string, at: number): Square | null {
  const col = (token.charCodeAt(at) | 0x20) - 0x61;
  const row = token.charCodeAt(at + 1) - 0x30;
  return col >= 0 && col <= 8 && row >= 0 && row <= 9 ? SQUARES[row * 9 + col] : null;
}

/** ICCS coordinates: a square, an optional "-", "x" or ":", a square. */
function parseIccs(token: string): CoordinateMoveText | null {
  if (token.length !== 4 && token.length !== 5) return null;
  const from = iccsSquare(token, 0);
  if (!from) return null;
  let at = 2;
  if (token.length === 5) {
    const sep = token[2];
    if (sep !== '-' && sep !== 'x' && sep !== 'X' && sep !== ':') return null;
    at = 3;
  }
  const to = iccsSquare(token, at);
  return to ? { kind: 'coordinates', from, to } : null;
}

/**
 * Front-first order of pieces on one file (farthest towards the opponent
 * first), from squares in ascending row order.
 */
function frontFirst(squares: Square[], side: Side): Square[] {
  return side === 'red' ? squares.reverse() : squares;
}

function pick(ordered: Square[], position: PositionWord | undefined): Square[] {
  if (!position) return ordered;
  if (ordered.length === 0) return [];
  if (position === 'front') return [ordered[0]];
  if (position === 'rear') return [ordered[ordered.length - 1]];
  return ordered.slice(1, -1);
}

function candidates(board: Board, side: Side, m: NotationMoveText): Square[] {
  if (m.fromFile !== undefined) {
    const ordered = frontFirst(findPiecesOnFile(board, m.type, side, m.fromFile), side);
    if (m.position) return pick(ordered, m.position);
    return m.action === 'retreat' ? ordered.reverse() : ordered;
  }
  // No file given: the position word chooses among pieces sharing a column.
  const columns = new Map<number, Square[]>();
  for (let row = 0; row < 10; row++)
    for (let col = 0; col < 9; col++) {
      const p = board[row][col];
      if (!p || p.type !== m.type || p.side !== side) continue;
      const list = columns.get(col);
      if (list) list.push({ col, row });
      else columns.set(col, [{ col, row }]);
    }
  const out: Square[] = [];
  for (const list of columns.values()) if (list.length >= 2) out.push(...pick(frontFirst(list, side), m.position));
  return out;
}

/**
 * The first move the text denotes for side on board that `legal` accepts;
 * null when there is none. Candidates are tried in the notation's order.
 */
export function findMoveText(
  board: Board,
  side: Side,
  m: MoveText,
  legal: (from: Square, to: Square) => boolean,
): { from: Square; to: Square } | null {
  if (m.kind === 'coordinates') return legal(m.from, m.to) ? { from: m.from, to: m.to } : null;
  const parsed: ParsedNotation = { raw: '', type: m.type, fromFile: 0, action: m.action, target: m.target, flags: [] };
  const froms = candidates(board, side, m);
  for (let i = 0; i < froms.length; i++) {
    const from = froms[i];
    const to = computeDestination(parsed, from, side);
    if (!to || to.col < 0 || to.col > 8 || to.row < 0 || to.row > 9) continue;
    if (legal(from, to)) return { from, to };
  }
  return null;
}

/** The legal move a move text denotes for side on board, with the board after it; null when there is none. */
export function resolveMoveText(
  board: Board,
  side: Side,
  m: MoveText,
  boardAfter: LegalBoardAfter = legalBoardAfter,
): { from: Square; to: Square; board: Board } | null {
  let after: Board | null = null;
  const found = findMoveText(board, side, m, (from, to) => (after = boardAfter(board, from, to, side)) !== null);
  return found && after ? { ...found, board: after } : null;
}
