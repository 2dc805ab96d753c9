// The generator's position for a board, for the functions that take a board
// (`legalMovesFor`, `hasLegalMove`, `isInCheck`, the one-move checks).
import type { Board } from './board';
import { BLACK_KING, PAD, Position, RED_KING, pieceCode } from './moveGen';

// The position the board-taking functions work on. It follows the last board
// it was given: each call compares the board's cells with the values it saw
// last and recodes only the cells that changed, so a caller that moves a
// piece on its board and asks again pays for two cells, not ninety. Pieces
// are immutable values, so an unchanged reference is an unchanged piece.
const synced = new Position();
const UNSEEN = Symbol('unseen');
const seen: unknown[] = new Array(90).fill(UNSEEN);
const notPiece = new Uint8Array(90);
let notPieces = 0;
let redKings = 0;
let blackKings = 0;

function syncCell(sq: number, value: unknown): void {
  const cells = synced.cells;
  const p = PAD[sq];
  const old = cells[p];
  if (old === RED_KING) {
    redKings--;
    if (synced.redKing === p) synced.redKing = -1;
  } else if (old === BLACK_KING) {
    blackKings--;
    if (synced.blackKing === p) synced.blackKing = -1;
  }
  if (notPiece[sq] !== 0) {
    notPiece[sq] = 0;
    notPieces--;
  }
  let code = 0;
  if (value != null) {
    code = pieceCode(value as { type?: unknown; side?: unknown });
    if (code === 0) {
      notPiece[sq] = 1;
      notPieces++;
    } else if (code === RED_KING) {
      redKings++;
      synced.redKing = p;
    } else if (code === BLACK_KING) {
      blackKings++;
      synced.blackKing = p;
    }
  }
  cells[p] = code;
  seen[sq] = value;
}

function findCode(cells: Int8Array, code: number): number {
  for (let sq = 0; sq < 90; sq++) if (cells[PAD[sq]] === code) return PAD[sq];
  return -1;
}

/**
 * The board as a position, or null when the generator does not model it. A
 * row that is not an array reads as empty; with `arrayRowsOnly`, a row that
 * is neither an array nor missing (a string, an object) refuses the board
 * instead, for the one-move rules that read such a row cell by cell. The
 * position is shared and follows the next board loaded: callers copy it
 * before they move on it, or take back every move they make.
 */
export function loadPosition(board: Board, arrayRowsOnly = false): Position | null {
  let sq = 0;
  for (let r = 0; r < 10; r++) {
    const line: unknown = board[r];
    if (Array.isArray(line)) {
      for (let c = 0; c < 9; c++, sq++) {
        const value: unknown = line[c];
        if (value !== seen[sq]) syncCell(sq, value);
      }
    } else {
      if (arrayRowsOnly && line != null) return null;
      for (let c = 0; c < 9; c++, sq++) if (seen[sq] !== null) syncCell(sq, null);
    }
  }
  if (notPieces !== 0 || redKings !== 1 || blackKings !== 1) return null;
  if (synced.redKing < 0) synced.redKing = findCode(synced.cells, RED_KING);
  if (synced.blackKing < 0) synced.blackKing = findCode(synced.cells, BLACK_KING);
  return synced;
}
