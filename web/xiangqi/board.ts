// The position model shared by the whole page: pieces, squares, the 10×9 grid,
// per-side file numbers and reading positions from FEN text.

export type Side = 'red' | 'black';

/** Piece codes follow the Vietnamese names: "P" is the cannon and "C" the pawn. */
export type PieceType = 'X' | 'M' | 'T' | 'S' | 'Tg' | 'P' | 'C';

export interface Piece {
  readonly type: PieceType;
  readonly side: Side;
}

export interface Square {
  col: number;
  row: number;
}

export type Board = (Piece | null)[][];

export const BOARD_ROWS = 10;
export const BOARD_COLS = 9;

export const PIECE_TYPES: readonly PieceType[] = ['X', 'M', 'T', 'S', 'Tg', 'P', 'C'];

const FEN_LETTER_TYPE: Record<string, PieceType> = {
  r: 'X',
  n: 'M',
  b: 'T',
  a: 'S',
  k: 'Tg',
  c: 'P',
  p: 'C',
};

export const FEN_LETTERS: Record<PieceType, string> = {
  X: 'r',
  M: 'n',
  T: 'b',
  S: 'a',
  Tg: 'k',
  P: 'c',
  C: 'p',
};

function makePieceTable(side: Side): Record<PieceType, Piece> {
  const table = {} as Record<PieceType, Piece>;
  for (const type of PIECE_TYPES) table[type] = Object.freeze({ type, side });
  return table;
}

/** One shared value per side and type, so boards read from FEN share their pieces. */
export const PIECES: Readonly<Record<Side, Readonly<Record<PieceType, Piece>>>> = {
  red: makePieceTable('red'),
  black: makePieceTable('black'),
};

export function otherSide(side: Side): Side {
  return side === 'red' ? 'black' : 'red';
}

function emptyRow(): (Piece | null)[] {
  return [null, null, null, null, null, null, null, null, null];
}

function emptyBoard(): Board {
  const board: Board = [];
  for (let r = 0; r < BOARD_ROWS; r++) board.push(emptyRow());
  return board;
}

const BACK_RANK: PieceType[] = ['X', 'M', 'T', 'S', 'Tg', 'S', 'T', 'M', 'X'];

export function initialBoard(): Board {
  const board = emptyBoard();
  for (const [side, back, cannons, pawns] of [
    ['red', 0, 2, 3],
    ['black', 9, 7, 6],
  ] as const) {
    const pieces = PIECES[side];
    BACK_RANK.forEach((type, col) => {
      board[back][col] = pieces[type];
    });
    board[cannons][1] = pieces.P;
    board[cannons][7] = pieces.P;
    for (const col of [0, 2, 4, 6, 8]) board[pawns][col] = pieces.C;
  }
  return board;
}

/** Reads the placement field of a FEN; the other fields are not looked at here. */
export function boardFromFen(fen: string): Board {
  const placement = String(fen ?? '')
    .trim()
    .split(/\s+/)[0];
  const ranks = placement.split('/');
  if (ranks.length !== BOARD_ROWS) {
    throw new Error(`FEN không hợp lệ: cần 10 hàng, có ${ranks.length}`);
  }
  const board = emptyBoard();
  ranks.forEach((rank, i) => {
    const row = BOARD_ROWS - 1 - i;
    let col = 0;
    for (const ch of rank) {
      if (col > BOARD_COLS - 1) break;
      if (ch >= '1' && ch <= '9') {
        col += ch.charCodeAt(0) - 48;
        continue;
      }
      const type = FEN_LETTER_TYPE[ch.toLowerCase()];
      if (!type) throw new Error(`FEN ký tự không hợp lệ: '${ch}'`);
      const side: Side = ch !== ch.toLowerCase() ? 'red' : 'black';
      board[row][col] = PIECES[side][type];
      col += 1;
    }
  });
  return board;
}

function rowFrom(src: unknown): (Piece | null)[] {
  if (!Array.isArray(src)) return emptyRow();
  // Written out: boards are copied once per move when a file is read.
  return [
    src[0] ?? null,
    src[1] ?? null,
    src[2] ?? null,
    src[3] ?? null,
    src[4] ?? null,
    src[5] ?? null,
    src[6] ?? null,
    src[7] ?? null,
    src[8] ?? null,
  ];
}

/** A fresh, well-formed 10×9 board from any value; pieces are shared, not copied. */
export function normalizeBoard(value: unknown): Board {
  if (!Array.isArray(value)) return emptyBoard();
  const board: Board = [];
  for (let r = 0; r < BOARD_ROWS; r++) board.push(rowFrom(value[r]));
  return board;
}

export function cloneBoard(board: Board): Board {
  return normalizeBoard(board);
}

function onBoard(col: number, row: number): boolean {
  return Number.isInteger(col) && Number.isInteger(row) && col >= 0 && col < BOARD_COLS && row >= 0 && row < BOARD_ROWS;
}

export function getSquare(board: Board, col: number, row: number): Piece | null {
  if (!onBoard(col, row)) return null;
  return board?.[row]?.[col] ?? null;
}

export function setSquare(board: Board, col: number, row: number, piece: Piece | null): void {
  if (!onBoard(col, row)) return;
  if (!Array.isArray(board[row])) board[row] = emptyRow();
  board[row][col] = piece;
}

/** Each side numbers the files 1..9 from its own right-hand side. */
export function fileToCol(file: number, side: Side): number {
  return side === 'red' ? 9 - file : file - 1;
}

export function colToFile(col: number, side: Side): number {
  return side === 'red' ? 9 - col : col + 1;
}

/** Squares on that side's file holding a piece of that type and side, by ascending row. */
export function findPiecesOnFile(board: Board, type: PieceType, side: Side, file: number): Square[] {
  if (!Number.isInteger(file) || file < 1 || file > 9) return [];
  const col = fileToCol(file, side);
  const found: Square[] = [];
  for (let row = 0; row < BOARD_ROWS; row++) {
    const p = getSquare(board, col, row);
    if (p && p.type === type && p.side === side) found.push({ col, row });
  }
  return found;
}
