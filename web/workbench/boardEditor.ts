// The board-setup editor without React: the check of a set-up position, its
// FEN, and what each press on the trays, the eraser and the squares does.
// A refused press never changes the board; it reports a setup code instead.
import {
  BOARD_COLS,
  BOARD_ROWS,
  PIECES,
  boardToFen,
  cloneBoard,
  getSquare,
  isLegalSetupSquare,
  legalSetupSquaresFor,
  remainingPieceSlots,
  resolveSetupSideToMove,
  setSquare,
  setupPlacementErrorCode,
  validateCustomPosition,
  type Board,
  type Piece,
  type SetupIssueCode,
  type Side,
  type Square,
} from '../xiangqi';

/** The codes the editor shows, each with its text under "boardSetup.errors.<code>". */
export type SetupCode = Exclude<SetupIssueCode, 'invalid_fen'> | 'both_in_check';

export const SETUP_CODES: readonly SetupCode[] = [
  'missing_king',
  'too_many_kings',
  'king_outside_palace',
  'advisor_outside_palace',
  'advisor_not_diagonal',
  'advisor_wrong_side',
  'elephant_across_river',
  'pawn_illegal_square',
  'pawn_wrong_file',
  'pawn_wrong_side',
  'too_many_pieces',
  'kings_facing',
  'opponent_in_check',
  'both_in_check',
];

export type EditorSelection =
  | null
  | { kind: 'tray'; piece: Piece }
  | { kind: 'board'; coord: Square }
  | { kind: 'erase' };

export interface EditorState {
  board: Board;
  selection: EditorSelection;
  errorCode: SetupCode | null;
  /** The side to move the user chose; none: black when black is in check, else red. */
  sideToMove: Side | null;
}

/** A press's outcome: the next state and whether the board was edited. */
export interface PressOutcome {
  state: EditorState;
  edited: boolean;
}

function emptyBoard(): Board {
  return Array.from({ length: BOARD_ROWS }, () => Array.from({ length: BOARD_COLS }, () => null));
}

/** The editor's empty board: the two kings on their starting squares. */
export function boardWithKingsOnly(): Board {
  const board = emptyBoard();
  setSquare(board, 4, 0, PIECES.red.Tg);
  setSquare(board, 4, 9, PIECES.black.Tg);
  return board;
}

export function initialEditorState(board: Board = boardWithKingsOnly(), sideToMove: Side | null = null): EditorState {
  return { board, selection: null, errorCode: null, sideToMove };
}

/** The side to move of a set-up position: the user's choice, else black only when black is in check. */
export function editorSideToMove(board: Board, chosen: Side | null | undefined): Side {
  if (chosen) return chosen;
  const side = resolveSetupSideToMove(board);
  return side.ok ? side.side : 'red';
}

/**
 * The first problem of a set-up position, or null when it may be played. The
 * side to move is black only when black is in check; both kings in check is
 * a problem of its own.
 */
export function validateSetup(board: Board, sideToMove?: Side | null): SetupCode | null {
  const side = resolveSetupSideToMove(board);
  if (!side.ok) return 'both_in_check';
  const result = validateCustomPosition(board, sideToMove ?? side.side);
  return result.ok ? null : (result.errors[0].code as SetupCode);
}

/** The FEN of a set-up position with its side to move; null when both kings are in check. */
export function setupFen(board: Board, sideToMove?: Side | null): string | null {
  const side = resolveSetupSideToMove(board);
  return side.ok ? boardToFen(board, sideToMove ?? side.side) : null;
}

const samePiece = (a: Piece | null, b: Piece | null) => !!a && !!b && a.side === b.side && a.type === b.type;
const sameSquare = (a: Square, b: Square) => a.col === b.col && a.row === b.row;

function countKings(board: Board, side: Piece['side']): number {
  let n = 0;
  for (const row of board) for (const p of row) if (p && p.type === 'Tg' && p.side === side) n++;
  return n;
}

/** How many more of the piece its side may place. */
export function remainingOf(board: Board, piece: Piece): number {
  return remainingPieceSlots(board)[piece.side]?.[piece.type] ?? 0;
}

/** The piece the current selection would place or move. */
export function selectedPiece(state: EditorState): Piece | null {
  const s = state.selection;
  if (s?.kind === 'tray') return s.piece;
  if (s?.kind === 'board') return getSquare(state.board, s.coord.col, s.coord.row);
  return null;
}

/** Where the selected king, advisor or elephant may stand; no hint for the pieces that may stand almost anywhere. */
export function legalTargetsFor(state: EditorState): Square[] {
  const piece = selectedPiece(state);
  if (!piece || (piece.type !== 'Tg' && piece.type !== 'S' && piece.type !== 'T')) return [];
  return legalSetupSquaresFor(piece);
}

const placementCode = (piece: Piece, square: Square): SetupCode =>
  (setupPlacementErrorCode(piece, square.col, square.row) as SetupCode | null) ?? 'too_many_pieces';

export function pressTray(state: EditorState, piece: Piece): EditorState {
  if (remainingOf(state.board, piece) <= 0) return state;
  const s = state.selection;
  if (s?.kind === 'tray' && samePiece(s.piece, piece)) return { ...state, selection: null, errorCode: null };
  return { ...state, selection: { kind: 'tray', piece }, errorCode: null };
}

export function pressErase(state: EditorState): EditorState {
  return { ...state, selection: state.selection?.kind === 'erase' ? null : { kind: 'erase' } };
}

export function pressSquare(state: EditorState, square: Square): PressOutcome {
  const { board, selection } = state;
  const target = getSquare(board, square.col, square.row);
  const unchanged = (next: Partial<EditorState>): PressOutcome => ({ state: { ...state, ...next }, edited: false });
  const edit = (next: Board, selectionAfter: EditorSelection): PressOutcome => ({
    state: { ...state, board: next, selection: selectionAfter, errorCode: null },
    edited: true,
  });
  const selectSquare = () => unchanged({ selection: { kind: 'board', coord: { ...square } }, errorCode: null });

  if (selection?.kind === 'erase') {
    if (!target) return unchanged({});
    // A king stays unless its side has a spare one (only a loaded position can).
    if (target.type === 'Tg' && countKings(board, target.side) <= 1) return unchanged({});
    const next = cloneBoard(board);
    setSquare(next, square.col, square.row, null);
    return edit(next, selection);
  }

  if (selection?.kind === 'tray') {
    const piece = selection.piece;
    const left = remainingOf(board, piece);
    const same = samePiece(target, piece);
    if (left <= 0 && !same) return unchanged({ selection: null, errorCode: 'too_many_pieces' });
    // A king is never covered: pressing one picks it up instead.
    if (target?.type === 'Tg') return selectSquare();
    if (isLegalSetupSquare(piece, square.col, square.row)) {
      const next = cloneBoard(board);
      setSquare(next, square.col, square.row, piece);
      return edit(next, !same && left <= 1 ? null : selection);
    }
    return unchanged({ errorCode: placementCode(piece, square) });
  }

  if (selection?.kind === 'board') {
    const from = selection.coord;
    if (sameSquare(from, square)) return unchanged({ selection: null, errorCode: null });
    const moving = getSquare(board, from.col, from.row);
    if (!moving) return unchanged({ selection: null });
    if (target?.type === 'Tg' && moving.type !== 'Tg') return selectSquare();
    if (isLegalSetupSquare(moving, square.col, square.row)) {
      const next = cloneBoard(board);
      setSquare(next, from.col, from.row, null);
      setSquare(next, square.col, square.row, moving);
      return edit(next, null);
    }
    return unchanged({ errorCode: placementCode(moving, square) });
  }

  return target ? selectSquare() : unchanged({});
}
