// Where pieces may stand in a hand-made position, how many of each a side may
// have, whose turn a set-up position is and whether the engine may be given it.
import {
  BOARD_COLS,
  BOARD_ROWS,
  PIECES,
  boardFromFen,
  getSquare,
  otherSide,
  type Board,
  type Piece,
  type PieceType,
  type Side,
  type Square,
} from './board';
import { isInCheck, isInPalace, kingsFaceEachOther } from './moves';

export type SetupIssueCode =
  | 'invalid_fen'
  | 'king_outside_palace'
  | 'advisor_wrong_side'
  | 'advisor_not_diagonal'
  | 'advisor_outside_palace'
  | 'elephant_across_river'
  | 'pawn_wrong_file'
  | 'pawn_wrong_side'
  | 'pawn_illegal_square'
  | 'missing_king'
  | 'too_many_kings'
  | 'too_many_pieces'
  | 'kings_facing'
  | 'opponent_in_check';

export interface SetupIssue {
  code: SetupIssueCode;
  side?: Side;
  type?: PieceType;
}

export type SetupValidation = { ok: true } | { ok: false; errors: SetupIssue[] };

export const MAX_PIECE_COUNT: Readonly<Record<PieceType, number>> = {
  Tg: 1,
  S: 2,
  T: 2,
  M: 2,
  X: 2,
  P: 2,
  C: 5,
};

const points = (list: [number, number][]): Square[] => list.map(([col, row]) => ({ col, row }));

export const ADVISOR_POINTS: Readonly<Record<Side, readonly Square[]>> = {
  red: points([
    [3, 0],
    [5, 0],
    [4, 1],
    [3, 2],
    [5, 2],
  ]),
  black: points([
    [3, 9],
    [5, 9],
    [4, 8],
    [3, 7],
    [5, 7],
  ]),
};

export const ELEPHANT_POINTS: Readonly<Record<Side, readonly Square[]>> = {
  red: points([
    [2, 0],
    [6, 0],
    [0, 2],
    [4, 2],
    [8, 2],
    [2, 4],
    [6, 4],
  ]),
  black: points([
    [2, 9],
    [6, 9],
    [0, 7],
    [4, 7],
    [8, 7],
    [2, 5],
    [6, 5],
  ]),
};

const onBoard = (col: number, row: number) =>
  Number.isInteger(col) && Number.isInteger(row) && col >= 0 && col < BOARD_COLS && row >= 0 && row < BOARD_ROWS;

const isPoint = (list: readonly Square[], col: number, row: number) => list.some((p) => p.col === col && p.row === row);

export function isPawnHomeSquare(col: number, row: number, side: Side): boolean {
  if (!onBoard(col, row) || col % 2 !== 0) return false;
  return side === 'red' ? row === 3 || row === 4 : row === 5 || row === 6;
}

export function isLegalPawnSquare(col: number, row: number, side: Side): boolean {
  if (!onBoard(col, row)) return false;
  const across = side === 'red' ? row >= 5 : row <= 4;
  return across || isPawnHomeSquare(col, row, side);
}

export function isLegalSetupSquare(piece: Piece, col: number, row: number): boolean {
  if (!onBoard(col, row)) return false;
  switch (piece.type) {
    case 'Tg':
      return isInPalace(col, row, piece.side);
    case 'S':
      return isPoint(ADVISOR_POINTS[piece.side], col, row);
    case 'T':
      return isPoint(ELEPHANT_POINTS[piece.side], col, row);
    case 'C':
      return isLegalPawnSquare(col, row, piece.side);
    case 'X':
    case 'M':
    case 'P':
      return true;
    default:
      return false;
  }
}

export function legalSetupSquaresFor(piece: Piece): Square[] {
  switch (piece.type) {
    case 'Tg': {
      const rows = piece.side === 'red' ? [0, 1, 2] : [7, 8, 9];
      return rows.flatMap((row) => [3, 4, 5].map((col) => ({ col, row })));
    }
    case 'S':
      return ADVISOR_POINTS[piece.side].map((p) => ({ ...p }));
    case 'T':
      return ELEPHANT_POINTS[piece.side].map((p) => ({ ...p }));
    default: {
      const squares: Square[] = [];
      for (let row = 0; row < BOARD_ROWS; row++)
        for (let col = 0; col < BOARD_COLS; col++) if (isLegalSetupSquare(piece, col, row)) squares.push({ col, row });
      return squares;
    }
  }
}

/**
 * The piece a drop on a square should leave: pawns on home squares and
 * advisors on advisor points take that square's side; otherwise the piece
 * itself, or its counterpart of the other side, whichever may stand there.
 */
export function resolveSetupPlacementPiece(piece: Piece, col: number, row: number): Piece | null {
  if (piece.type === 'C') {
    for (const side of ['red', 'black'] as const) if (isPawnHomeSquare(col, row, side)) return PIECES[side].C;
  }
  if (piece.type === 'S') {
    for (const side of ['red', 'black'] as const) if (isPoint(ADVISOR_POINTS[side], col, row)) return PIECES[side].S;
  }
  if (isLegalSetupSquare(piece, col, row)) return piece;
  const other = PIECES[otherSide(piece.side)]?.[piece.type];
  if (other && isLegalSetupSquare(other, col, row)) return other;
  return null;
}

export function setupPlacementErrorCode(piece: Piece, col: number, row: number): SetupIssueCode | null {
  if (isLegalSetupSquare(piece, col, row)) return null;
  switch (piece.type) {
    case 'Tg':
      return 'king_outside_palace';
    case 'S':
      if (isPoint(ADVISOR_POINTS[otherSide(piece.side)], col, row)) return 'advisor_wrong_side';
      if (isInPalace(col, row, piece.side)) return 'advisor_not_diagonal';
      return 'advisor_outside_palace';
    case 'T':
      return 'elephant_across_river';
    case 'C': {
      // On its starting rank the file is wrong; one step ahead it could only
      // have got there sideways; behind that rank no file would do.
      const start = piece.side === 'red' ? 3 : 6;
      if (onBoard(col, row) && row === start) return 'pawn_wrong_file';
      if (piece.side === 'red' ? row < start : row > start) return 'pawn_wrong_side';
      return 'pawn_illegal_square';
    }
    default:
      return null;
  }
}

const COUNTED_TYPES: PieceType[] = ['S', 'T', 'M', 'X', 'P', 'C'];

function countPieces(board: Board): Record<Side, Record<PieceType, number>> {
  const zero = (): Record<PieceType, number> => ({ Tg: 0, S: 0, T: 0, M: 0, X: 0, P: 0, C: 0 });
  const counts = { red: zero(), black: zero() };
  for (let row = 0; row < BOARD_ROWS; row++)
    for (let col = 0; col < BOARD_COLS; col++) {
      const p = getSquare(board, col, row);
      if (p && counts[p.side] && p.type in counts[p.side]) counts[p.side][p.type]++;
    }
  return counts;
}

export function validateCustomPosition(board: Board, sideToMove?: Side): SetupValidation {
  const errors: SetupIssue[] = [];
  for (let row = 0; row < BOARD_ROWS; row++)
    for (let col = 0; col < BOARD_COLS; col++) {
      const p = getSquare(board, col, row);
      if (!p) continue;
      const code = setupPlacementErrorCode(p, col, row);
      if (code) errors.push({ code, side: p.side });
    }
  const counts = countPieces(board);
  for (const side of ['red', 'black'] as const) {
    const kings = counts[side].Tg;
    if (kings === 0) errors.push({ code: 'missing_king', side });
    else if (kings > 1) errors.push({ code: 'too_many_kings', side });
    for (const type of COUNTED_TYPES)
      if (counts[side][type] > MAX_PIECE_COUNT[type]) errors.push({ code: 'too_many_pieces', side, type });
  }
  if (kingsFaceEachOther(board)) errors.push({ code: 'kings_facing' });
  if (sideToMove && counts.red.Tg === 1 && counts.black.Tg === 1) {
    const waiting = otherSide(sideToMove);
    if (isInCheck(board, waiting)) errors.push({ code: 'opponent_in_check', side: waiting });
  }
  return errors.length ? { ok: false, errors } : { ok: true };
}

export function validateFenForEngine(fen: string): SetupValidation {
  const invalid: SetupValidation = { ok: false, errors: [{ code: 'invalid_fen' }] };
  const text = String(fen ?? '').trim();
  if (!text) return invalid;
  let board: Board;
  try {
    board = boardFromFen(text);
  } catch {
    return invalid;
  }
  const field = text.split(/\s+/)[1];
  if (field !== 'w' && field !== 'b') return invalid;
  return validateCustomPosition(board, field === 'w' ? 'red' : 'black');
}

export function resolveSetupSideToMove(board: Board): { ok: true; side: Side } | { ok: false; code: 'both_in_check' } {
  const red = isInCheck(board, 'red');
  const black = isInCheck(board, 'black');
  if (red && black) return { ok: false, code: 'both_in_check' };
  return { ok: true, side: black ? 'black' : 'red' };
}

export function remainingPieceSlots(board: Board): Record<Side, Record<PieceType, number>> {
  const counts = countPieces(board);
  const slots = (side: Side) => {
    const out = {} as Record<PieceType, number>;
    for (const type of Object.keys(MAX_PIECE_COUNT) as PieceType[])
      out[type] = Math.max(0, MAX_PIECE_COUNT[type] - counts[side][type]);
    return out;
  };
  return { red: slots('red'), black: slots('black') };
}
