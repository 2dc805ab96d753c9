// A position that is changed move by move and taken back, for everything that
// walks lines: the import readers replaying a file, and `BoardPosition`, the
// rules' answer for screens and tools that look ahead from one position
// (legal moves, check, mate) without making a board per move. It keeps a board
// of its own beside the move generator's cells and changes both in place.
import { boardFromFen, normalizeBoard, type Board, type Piece, type Side, type Square } from './board';
import { sideFromFen } from './fen';
import {
  copyPosition,
  fastCellCode,
  fastHasLegalMove,
  fastInCheck,
  fastLegalMoveCount,
  fastLegalMoves,
  fastMakeMove,
  fastMoveAllowed,
  fastOwnPiece,
  fastUnmakeMove,
  Position,
  SQUARES,
} from './moveGen';
import { loadPosition } from './positionSync';
import { hasLegalMove, isCheckmated, isInCheck, isMoveLegalForPlay, legalMovesFor, type FromTo } from './moves';

// Taken once from the generator's module: some module loaders reach every
// export through a getter, which a look-ahead would pay on every move.
const cellCode = fastCellCode;
const makeCells = fastMakeMove;
const unmakeCells = fastUnmakeMove;
const squares = SQUARES;
const countMoves = fastLegalMoveCount;

export const onBoard = (sq: Square) =>
  Number.isInteger(sq?.col) && Number.isInteger(sq?.row) && sq.col >= 0 && sq.col <= 8 && sq.row >= 0 && sq.row <= 9;

/**
 * The one position a reader walks its lines on: a board of its own and the
 * move generator's cells, changed in place move by move and taken back when a
 * variation starts from the position before the last move. Reading a file of
 * a million moves this way makes no board per move; a copy
 * (`copyLinePosition`) is made only where a variation opens.
 */
export interface LinePosition {
  /** Ten rows of nine cells, owned by the position: readers only read it. */
  board: Board;
  pos: Position;
  /**
   * Whether the cells hold the board. They cannot while a king is missing (a
   * start position the generator refuses, or a king taken in a line); the play
   * rules then judge on the board itself.
   */
  cellsValid: boolean;
}

/** A move made on a line position, with what it takes to take it back. */
export interface LineMove {
  from: number;
  to: number;
  captured: Piece | null;
  capturedCode: number;
  cellsValid: boolean;
}

export const newLineMove = (): LineMove => ({ from: 0, to: 0, captured: null, capturedCode: 0, cellsValid: false });

/**
 * A line position at board (which is copied, never changed). Given `into`, a
 * position no longer needed, its arrays are reused: a reader going through a
 * file of ten thousand games needs one.
 */
export function loadLinePosition(board: Board, into?: LinePosition): LinePosition {
  const line: LinePosition = into ?? {
    board: Array.from({ length: 10 }, () => new Array<Piece | null>(9).fill(null)),
    pos: new Position(),
    cellsValid: false,
  };
  // Copied as cloneBoard copies: a row that is not an array reads as empty.
  for (let r = 0; r < 10; r++) {
    const row = line.board[r];
    const src = board[r];
    for (let c = 0; c < 9; c++) row[c] = Array.isArray(src) ? (src[c] ?? null) : null;
  }
  const loaded = loadPosition(line.board, true);
  line.cellsValid = loaded !== null;
  if (loaded) copyPosition(line.pos, loaded);
  return line;
}

export function copyLinePosition(line: LinePosition): LinePosition {
  const pos: Position = new Position();
  copyPosition(pos, line.pos);
  return { board: line.board.map((row) => row.slice()), pos, cellsValid: line.cellsValid };
}

/** Does the play rules' check (as `legalBoardAfter`) accept the move by side? */
export function lineMoveLegal(line: LinePosition, from: Square, to: Square, side: Side): boolean {
  if (!line.cellsValid) return isMoveLegalForPlay(line.board, from, to, side).ok;
  if (!onBoard(from) || !onBoard(to) || (from.col === to.col && from.row === to.row)) return false;
  const f = from.row * 9 + from.col;
  const t = to.row * 9 + to.col;
  return fastOwnPiece(line.pos, f, side) && fastMoveAllowed(line.pos, f, t, true);
}

/**
 * Makes a move that `lineMoveLegal` accepted, writing what it takes to take
 * it back into `undo` (the caller's own record, so a move allocates nothing).
 */
export function playLineMove(line: LinePosition, from: Square, to: Square, undo: LineMove): void {
  const f = from.row * 9 + from.col;
  const t = to.row * 9 + to.col;
  const board = line.board;
  undo.from = f;
  undo.to = t;
  undo.captured = board[to.row][to.col];
  undo.capturedCode = cellCode(line.pos, t);
  undo.cellsValid = line.cellsValid;
  board[to.row][to.col] = board[from.row][from.col];
  board[from.row][from.col] = null;
  // Taking a king leaves the cells without one: judged on the board from then on.
  if (line.cellsValid) line.cellsValid = makeCells(line.pos, f, t);
}

export function undoLineMove(line: LinePosition, undo: LineMove): void {
  const board = line.board;
  const from = squares[undo.from];
  const to = squares[undo.to];
  board[from.row][from.col] = board[to.row][to.col];
  board[to.row][to.col] = undo.captured;
  if (undo.cellsValid) unmakeCells(line.pos, undo.from, undo.to, undo.capturedCode);
  line.cellsValid = undo.cellsValid;
}

/**
 * A position and its side to move that `makeMove` changes in place and
 * `unmakeMove` takes back. It answers as `legalMovesFor`, `hasLegalMove`,
 * `isInCheck` and `isCheckmated` answer for its board and side, without
 * reading the board again for each question: the way to look ahead from a
 * position (perft, searches, a trainer's replies).
 */
export class BoardPosition {
  private readonly line: LinePosition;
  private turn: Side;
  // Undo records, reused from ply to ply so that a move allocates nothing.
  private undos: LineMove[] = [];
  private plies = 0;

  private constructor(board: Board, side: Side) {
    this.line = loadLinePosition(board);
    this.turn = side === 'black' ? 'black' : 'red';
    this.growUndos();
  }

  // Apart from makeMove, so that reaching a new depth does not upset its optimised code.
  private growUndos(): void {
    const more = Math.max(16, this.undos.length);
    const undos = this.undos.slice();
    for (let i = 0; i < more; i++) undos.push(newLineMove());
    this.undos = undos;
  }

  /** A position at a copy of board (rows read as `normalizeBoard` reads them), side to move. */
  static fromBoard(board: Board, side: Side): BoardPosition {
    return new BoardPosition(board, side);
  }

  /** The position of a FEN (failing as `boardFromFen` fails); black moves when the FEN says "b". */
  static fromFen(fen: string): BoardPosition {
    return new BoardPosition(boardFromFen(fen), sideFromFen(fen) ?? 'red');
  }

  get side(): Side {
    return this.turn;
  }

  /** Moves made and not taken back. */
  get ply(): number {
    return this.plies;
  }

  /** A copy of the board as it stands. */
  board(): Board {
    return normalizeBoard(this.line.board);
  }

  /** The legal moves of the side to move, in the order and as the values of `legalMovesFor`. */
  legalMoves(): FromTo[] {
    const line = this.line;
    return line.cellsValid ? fastLegalMoves(line.pos, this.turn) : legalMovesFor(line.board, this.turn);
  }

  legalMoveCount(): number {
    const line = this.line;
    return line.cellsValid ? countMoves(line.pos, this.turn) : legalMovesFor(line.board, this.turn).length;
  }

  hasLegalMove(): boolean {
    const line = this.line;
    return line.cellsValid ? fastHasLegalMove(line.pos, this.turn) : hasLegalMove(line.board, this.turn);
  }

  inCheck(): boolean {
    const line = this.line;
    return line.cellsValid ? fastInCheck(line.pos, this.turn) : isInCheck(line.board, this.turn);
  }

  /** No king, or no legal move: stalemate loses as checkmate does. */
  isCheckmated(): boolean {
    const line = this.line;
    return line.cellsValid ? !fastHasLegalMove(line.pos, this.turn) : isCheckmated(line.board, this.turn);
  }

  /** Would the play rules (`isMoveLegalForPlay`) accept the move by the side to move? */
  isLegal(from: Square, to: Square): boolean {
    return lineMoveLegal(this.line, from, to, this.turn);
  }

  /**
   * Moves the piece of the side to move from → to, taking what stands there,
   * and passes the turn. Only the squares are checked (a piece of the side to
   * move on from, none of its own on to), as a recorded move is: moves come
   * from `legalMoves`, or pass `isLegal` first. False, with nothing changed,
   * when the squares do not allow it.
   */
  makeMove(from: Square, to: Square): boolean {
    if (!onBoard(from) || !onBoard(to) || (from.col === to.col && from.row === to.row)) return false;
    const board = this.line.board;
    const piece = board[from.row][from.col];
    if (piece === null || piece.side !== this.turn) return false;
    const target = board[to.row][to.col];
    if (target !== null && target.side === this.turn) return false;
    if (this.plies === this.undos.length) this.growUndos();
    playLineMove(this.line, from, to, this.undos[this.plies]);
    this.plies++;
    this.turn = this.turn === 'red' ? 'black' : 'red';
    return true;
  }

  /** Takes back the last move made; false when there is none. */
  unmakeMove(): boolean {
    if (this.plies === 0) return false;
    this.plies--;
    undoLineMove(this.line, this.undos[this.plies]);
    this.turn = this.turn === 'red' ? 'black' : 'red';
    return true;
  }
}
