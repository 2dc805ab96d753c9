// Vietnamese move notation: "[t|h]<piece><file><action><target>" with optional
// "(T)" (check) and "(S)" (advisor captured) suffixes, e.g. "P2-5", "tX1.2(T)".
import {
  cloneBoard,
  colToFile,
  fileToCol,
  findPiecesOnFile,
  getSquare,
  type Board,
  type Piece,
  type PieceType,
  type Side,
  type Square,
} from './board';
import { isMoveLegal, type Move, type MoveFlag } from './moves';

export type NotationAction = 'advance' | 'retreat' | 'sideways';

export interface ParsedNotation {
  raw: string;
  type: PieceType;
  fromFile: number;
  action: NotationAction;
  target: number;
  flags: MoveFlag[];
  disambig?: 'front' | 'rear';
}

export { VTV_NOTATION } from './notationNames';

// "Tg" comes before "T" so that a king is never read as an elephant.
const PIECE_CODES: PieceType[] = ['Tg', 'P', 'M', 'X', 'T', 'S', 'C'];

const ACTIONS: Record<string, NotationAction> = { '.': 'advance', '/': 'retreat', '-': 'sideways' };

function startingCode(text: string): PieceType | null {
  for (const code of PIECE_CODES) if (text.startsWith(code)) return code;
  return null;
}

export function parseNotation(text: string | null | undefined): ParsedNotation | null {
  if (!text || typeof text !== 'string') return null;
  let rest = text.trim();
  const flags: MoveFlag[] = [];
  for (;;) {
    if (rest.endsWith('(T)')) flags.push('check');
    else if (rest.endsWith('(S)')) flags.push('captureAdvisor');
    else break;
    rest = rest.slice(0, -3).trim();
  }
  let disambig: 'front' | 'rear' | undefined;
  if ((rest[0] === 't' || rest[0] === 'h') && startingCode(rest.slice(1))) {
    disambig = rest[0] === 't' ? 'front' : 'rear';
    rest = rest.slice(1);
  }
  const type = startingCode(rest);
  if (!type) return null;
  rest = rest.slice(type.length);
  if (rest.length < 3) return null;
  const fileChar = rest[0];
  if (fileChar < '1' || fileChar > '9') return null;
  const action = ACTIONS[rest[1]];
  if (!action) return null;
  const number = /^[+-]?\d+/.exec(rest.slice(2));
  if (!number) return null;
  const parsed: ParsedNotation = {
    raw: text,
    type,
    fromFile: Number(fileChar),
    action,
    target: Number(number[0]),
    flags,
  };
  if (disambig) parsed.disambig = disambig;
  return parsed;
}

/** The row change of one step forwards. */
export function forwardDir(side: Side): 1 | -1 {
  return side === 'red' ? 1 : -1;
}

/** Where the notation takes a piece standing on from; the square may lie off the board. */
export function computeDestination(parsed: ParsedNotation, from: Square, side: Side): Square | null {
  const dir = forwardDir(side);
  const sign = parsed.action === 'advance' ? 1 : -1;
  const target = parsed.target;
  if (parsed.action === 'sideways') {
    if (target < 1 || target > 9) return null;
    return { col: fileToCol(target, side), row: from.row };
  }
  switch (parsed.type) {
    case 'C':
      if (parsed.action === 'retreat' || target !== 1) return null;
      return { col: from.col, row: from.row + dir };
    case 'X':
    case 'P':
    case 'Tg':
      if (target < 1) return null;
      return { col: from.col, row: from.row + target * dir * sign };
    default: {
      if (target < 1 || target > 9) return null;
      const col = fileToCol(target, side);
      const dc = Math.abs(col - from.col);
      let rows: number;
      if (parsed.type === 'T') {
        if (dc !== 2) return null;
        rows = 2;
      } else if (parsed.type === 'S') {
        if (dc !== 1) return null;
        rows = 1;
      } else {
        if (dc !== 1 && dc !== 2) return null;
        rows = dc === 1 ? 2 : 1;
      }
      return { col, row: from.row + rows * dir * sign };
    }
  }
}

/** Sorts squares of one file so that the piece farthest towards the opponent comes first. */
function frontFirst(squares: Square[], side: Side): Square[] {
  return [...squares].sort((a, b) => (side === 'red' ? b.row - a.row : a.row - b.row));
}

export type ApplyNotationResult = { ok: true; move: Move; newBoard: Board } | { ok: false; reason: string };

function usableDestination(board: Board, parsed: ParsedNotation, from: Square, side: Side): Square | null {
  const to = computeDestination(parsed, from, side);
  if (!to || to.col < 0 || to.col > 8 || to.row < 0 || to.row > 9) return null;
  const there = getSquare(board, to.col, to.row);
  return there && there.side === side ? null : to;
}

/**
 * Finds the move a notation denotes and makes it on a copy of the board.
 *
 * Among the pieces the notation may name, the first whose move is legal is
 * taken; when none is, the first with a usable destination, so recorded lines
 * still replay and their validation can name the rule they break. Without a
 * front/rear marker, three or more pieces on the file can only mean the ones
 * between the front and the rear piece; when that is still more than one
 * piece, only a single legal candidate makes the notation readable.
 */
export function applyNotation(board: Board, notation: string, side: Side): ApplyNotationResult {
  const parsed = parseNotation(notation);
  if (!parsed) return { ok: false, reason: `Không parse được ký pháp "${notation}"` };
  const found = findPiecesOnFile(board, parsed.type, side, parsed.fromFile);
  if (found.length === 0) {
    return { ok: false, reason: `Không tìm thấy quân ${parsed.type} bên ${side} trên lộ ${parsed.fromFile}` };
  }
  let candidates = frontFirst(found, side);
  let mustBeUnique = false;
  if (parsed.disambig && candidates.length >= 2) {
    candidates = [parsed.disambig === 'front' ? candidates[0] : candidates[candidates.length - 1]];
  } else if (candidates.length >= 3) {
    candidates = candidates.slice(1, -1);
    mustBeUnique = candidates.length > 1;
  }
  if (candidates.length > 1 && parsed.action === 'retreat') candidates.reverse();

  const usable: { from: Square; to: Square }[] = [];
  for (const from of candidates) {
    const to = usableDestination(board, parsed, from, side);
    if (to) usable.push({ from, to });
  }
  const legal = usable.filter(({ from, to }) => isMoveLegal(board, from, to, side).ok);
  let chosen: { from: Square; to: Square } | undefined;
  if (mustBeUnique && usable.length > 0) {
    if (legal.length !== 1) return { ok: false, reason: `Ký pháp mơ hồ, không rõ quân nào: "${notation}"` };
    chosen = legal[0];
  } else {
    chosen = legal[0] ?? usable[0];
  }
  if (!chosen) return { ok: false, reason: `Không tính được nước hợp lệ cho "${notation}"` };

  const { from, to } = chosen;
  const piece = getSquare(board, from.col, from.row) as Piece;
  const captured = getSquare(board, to.col, to.row);
  const move: Move = { side, notation, piece, from, to };
  if (captured) move.captured = captured;
  if (parsed.flags.length) move.flags = parsed.flags;
  const newBoard = cloneBoard(board);
  newBoard[to.row][to.col] = piece;
  newBoard[from.row][from.col] = null;
  return { ok: true, move, newBoard };
}

/** The notation of a move, from the board before it is made. No suffix is written. */
export function notationFromMove(board: Board, from: Square, to: Square, piece: Piece): string {
  const side = piece.side;
  const file = colToFile(from.col, side);
  let marker = '';
  const same = frontFirst(findPiecesOnFile(board, piece.type, side, file), side);
  if (same.length >= 2) {
    const index = same.findIndex((s) => s.col === from.col && s.row === from.row);
    if (index === 0) marker = 't';
    else if (index === same.length - 1) marker = 'h';
  }
  const head = `${marker}${piece.type}${file}`;
  if (from.row === to.row) return `${head}-${colToFile(to.col, side)}`;
  const action = (to.row - from.row) * forwardDir(side) > 0 ? '.' : '/';
  let target: number;
  if (piece.type === 'C') target = 1;
  else if (piece.type === 'M' || piece.type === 'T' || piece.type === 'S') target = colToFile(to.col, side);
  else target = Math.abs(to.row - from.row);
  return `${head}${action}${target}`;
}
