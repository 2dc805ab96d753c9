// The game state, replay of recorded move rows, and whose turn and what status
// a study position has.
import {
  boardFromFen,
  cloneBoard,
  getSquare,
  initialBoard,
  otherSide,
  type Board,
  type Piece,
  type Side,
  type Square,
} from './board';
import type { MoveRow, RecordedFromTo } from './cuc';
import { isCheckmated, isInCheck, type Move } from './moves';
import { applyNotation } from './notation';

export interface GameState {
  board: Board;
  /** Red pieces taken by black, in order. */
  capturedRed: Piece[];
  /** Black pieces taken by red, in order. */
  capturedBlack: Piece[];
  moves: Move[];
  /** Only meaningful while moves is empty. */
  sideToMove?: Side;
}

export interface ReplayEntry {
  step: number;
  side: Side;
  notation: string;
  /** The state after this half-move, or the unchanged state when it failed. */
  state: GameState;
  move?: Move;
  error?: string;
}

export type StudyStatus =
  | { status: 'checkmate'; winner: Side }
  | { status: 'check'; side: Side }
  | { status: 'ongoing' };

export function freshGameState(): GameState {
  return { board: initialBoard(), capturedRed: [], capturedBlack: [], moves: [], sideToMove: 'red' };
}

export function gameStateFromFen(fen?: string | null): GameState {
  if (!fen || !String(fen).trim()) return freshGameState();
  let board: Board;
  try {
    board = boardFromFen(fen);
  } catch (e) {
    console.warn('FEN parse lỗi, fallback initial board:', e);
    return freshGameState();
  }
  const side: Side = String(fen).trim().split(/\s+/)[1] === 'b' ? 'black' : 'red';
  return { board, capturedRed: [], capturedBlack: [], moves: [], sideToMove: side };
}

export type ApplyFromToResult =
  | { ok: true; newBoard: Board; piece: Piece; captured?: Piece }
  | { ok: false; reason: string };

function onBoard(sq: Square): boolean {
  return (
    Number.isInteger(sq?.col) && Number.isInteger(sq?.row) && sq.col >= 0 && sq.col <= 8 && sq.row >= 0 && sq.row <= 9
  );
}

/** Moves a piece between two squares on a copy, with no movement rule. */
export function applyFromTo(board: Board, from: Square, to: Square): ApplyFromToResult {
  const piece = getSquare(board, from?.col, from?.row);
  if (!piece) return { ok: false, reason: `Không có quân tại (${from?.col},${from?.row})` };
  // A target off the board would make the piece vanish.
  if (!onBoard(to)) return { ok: false, reason: 'Tọa độ đích ngoài bàn' };
  const captured = getSquare(board, to.col, to.row);
  if (captured && captured.side === piece.side) return { ok: false, reason: 'Quân đích cùng bên' };
  const newBoard = cloneBoard(board);
  newBoard[to.row][to.col] = piece;
  newBoard[from.row][from.col] = null;
  return captured ? { ok: true, newBoard, piece, captured } : { ok: true, newBoard, piece };
}

/** Reads a recorded [[col, row], [col, row]] pair (or a {from, to} value); anything else is no pair. */
export function fromToSquares(
  pair: RecordedFromTo | { from: Square; to: Square } | null | undefined,
): { from: Square; to: Square } | null {
  if (pair && !Array.isArray(pair) && typeof pair === 'object') {
    const { from, to } = pair as { from: Square; to: Square };
    const ok = [from?.col, from?.row, to?.col, to?.row].every((n) => typeof n === 'number');
    return ok ? { from: { col: from.col, row: from.row }, to: { col: to.col, row: to.row } } : null;
  }
  if (!Array.isArray(pair) || pair.length < 2) return null;
  const [a, b] = pair;
  if (!Array.isArray(a) || !Array.isArray(b)) return null;
  const from = { col: a[0], row: a[1] };
  const to = { col: b[0], row: b[1] };
  if (![from.col, from.row, to.col, to.row].every((n) => typeof n === 'number')) return null;
  return { from, to };
}

function copyState(state: GameState): GameState {
  const copy: GameState = {
    board: cloneBoard(state.board),
    capturedRed: [...(state.capturedRed ?? [])],
    capturedBlack: [...(state.capturedBlack ?? [])],
    moves: [...(state.moves ?? [])],
  };
  if (copy.moves.length === 0 && state.sideToMove) copy.sideToMove = state.sideToMove;
  return copy;
}

type HalfMoveResult = { ok: true; move: Move; newBoard: Board } | { ok: false; reason: string };

/**
 * One recorded half-move: the recorded squares when they hold a piece of the
 * side to move, otherwise the notation. No movement rule is applied.
 */
export function playRecordedHalfMove(
  board: Board,
  side: Side,
  notation: string,
  pair: RecordedFromTo | null | undefined,
): HalfMoveResult {
  const squares = fromToSquares(pair);
  if (squares && getSquare(board, squares.from.col, squares.from.row)?.side === side) {
    const applied = applyFromTo(board, squares.from, squares.to);
    if (applied.ok) {
      const move: Move = { side, notation, piece: applied.piece, from: squares.from, to: squares.to };
      if (applied.captured) move.captured = applied.captured;
      return { ok: true, move, newBoard: applied.newBoard };
    }
  }
  return applyNotation(board, notation, side);
}

function afterMove(state: GameState, move: Move, newBoard: Board): GameState {
  const next: GameState = {
    board: newBoard,
    capturedRed: state.capturedRed,
    capturedBlack: state.capturedBlack,
    moves: [...state.moves, move],
  };
  if (move.captured) {
    if (move.side === 'black') next.capturedRed = [...state.capturedRed, move.captured];
    else next.capturedBlack = [...state.capturedBlack, move.captured];
  }
  return next;
}

/** Replays rows, red then black of each; a failed half-move leaves the state as it was. */
export function replay(state: GameState, rows: MoveRow[]): ReplayEntry[] {
  const entries: ReplayEntry[] = [];
  let current = copyState(state);
  for (const row of rows ?? []) {
    const halves: [Side, string | null | undefined, RecordedFromTo | undefined][] = [
      ['red', row.red, row.redFromTo],
      ['black', row.black, row.blackFromTo],
    ];
    for (const [side, notation, pair] of halves) {
      if (!notation) continue;
      const result = playRecordedHalfMove(current.board, side, notation, pair);
      if (result.ok) {
        current = afterMove(current, result.move, result.newBoard);
        entries.push({ step: row.step, side, notation, state: current, move: result.move });
      } else {
        entries.push({ step: row.step, side, notation, state: current, error: result.reason });
      }
    }
  }
  return entries;
}

export function nextSideToMove(state: GameState): Side {
  const moves = state.moves ?? [];
  if (moves.length === 0) return state.sideToMove ?? 'red';
  return otherSide(moves[moves.length - 1].side);
}

export function sideToMoveAfter(state: GameState, extraMoves: Move[]): Side {
  if (extraMoves?.length) return otherSide(extraMoves[extraMoves.length - 1].side);
  return nextSideToMove(state);
}

export function studyDefender(moves: Move[], side: Side): Side {
  return moves?.length ? otherSide(moves[moves.length - 1].side) : side;
}

export function studyPositionStatus(board: Board, side: Side): StudyStatus {
  if (isCheckmated(board, side)) return { status: 'checkmate', winner: otherSide(side) };
  if (isInCheck(board, side)) return { status: 'check', side };
  return { status: 'ongoing' };
}

export function studyStatusAfterMove(board: Board, moverSide: Side): StudyStatus {
  return studyPositionStatus(board, otherSide(moverSide));
}

export function resolveStudyStatus(board: Board, moves: Move[], side: Side): StudyStatus {
  return studyPositionStatus(board, studyDefender(moves, side));
}
