// Draws by the sixty-move rule and by repetition, loss by perpetual check, and
// the filters play applies against repeating a position a third time.
import {
  BOARD_COLS,
  BOARD_ROWS,
  FEN_LETTERS,
  cloneBoard,
  getSquare,
  otherSide,
  type Board,
  type Side,
  type Square,
} from './board';
import { isCheckmated, isInCheck, legalMovesFor, type FromTo } from './moves';

/** Plies without a capture that draw the game: sixty moves of each side. */
export const SIXTY_MOVE_PLIES = 120;

export type RulesVerdict =
  | { kind: 'draw'; reason: 'sixtyMove' | 'repetition' }
  | { kind: 'perpetualLoss'; loser: Side };

/** "w|" or "b|" for the side to move, then rows 0..9, cols 0..8: "." or the FEN letter. */
export function positionKey(board: Board, side: Side): string {
  let key = side === 'red' ? 'w|' : 'b|';
  for (let row = 0; row < BOARD_ROWS; row++) {
    for (let col = 0; col < BOARD_COLS; col++) {
      const p = getSquare(board, col, row);
      if (!p) key += '.';
      else {
        const letter = FEN_LETTERS[p.type] ?? '?';
        key += p.side === 'red' ? letter.toUpperCase() : letter;
      }
    }
  }
  return key;
}

// Applies a move by its squares alone, in place; recorded games are trusted.
function makeMove(board: Board, from: Square, to: Square): boolean {
  const captured = getSquare(board, to.col, to.row) !== null;
  const piece = getSquare(board, from.col, from.row);
  if (to.row >= 0 && to.row < BOARD_ROWS && to.col >= 0 && to.col < BOARD_COLS) board[to.row][to.col] = piece;
  if (from.row >= 0 && from.row < BOARD_ROWS && from.col >= 0 && from.col < BOARD_COLS)
    board[from.row][from.col] = null;
  return captured;
}

export function adjudicateRules(startBoard: Board, startSide: Side, moves: FromTo[]): RulesVerdict | null {
  const board = cloneBoard(startBoard);
  let side = startSide;
  const history = [{ key: positionKey(board, side), side, gaveCheck: isInCheck(board, side) }];
  let quietPlies = 0;
  for (const move of moves ?? []) {
    const captured = makeMove(board, move.from, move.to);
    quietPlies = captured ? 0 : quietPlies + 1;
    side = otherSide(side);
    history.push({ key: positionKey(board, side), side, gaveCheck: isInCheck(board, side) });
  }
  if (quietPlies >= SIXTY_MOVE_PLIES) return { kind: 'draw', reason: 'sixtyMove' };

  const last = history[history.length - 1];
  const seen: number[] = [];
  history.forEach((entry, i) => {
    if (entry.key === last.key) seen.push(i);
  });
  if (seen.length < 3) return null;

  const start = seen[seen.length - 3];
  const tally = { red: { moves: 0, allCheck: true }, black: { moves: 0, allCheck: true } };
  for (let i = start + 1; i < history.length; i++) {
    const mover = otherSide(history[i].side);
    tally[mover].moves++;
    if (!history[i].gaveCheck) tally[mover].allCheck = false;
  }
  const redChecks = tally.red.moves > 0 && tally.red.allCheck;
  const blackChecks = tally.black.moves > 0 && tally.black.allCheck;
  if (redChecks !== blackChecks) return { kind: 'perpetualLoss', loser: redChecks ? 'red' : 'black' };
  return { kind: 'draw', reason: 'repetition' };
}

export function positionCounts(startBoard: Board, startSide: Side, moves: FromTo[]): Map<string, number> {
  const counts = new Map<string, number>();
  const board = cloneBoard(startBoard);
  let side = startSide;
  const count = () => {
    const key = positionKey(board, side);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  };
  count();
  for (const move of moves ?? []) {
    makeMove(board, move.from, move.to);
    side = otherSide(side);
    count();
  }
  return counts;
}

export function wouldRepeatThirdTime(
  counts: Map<string, number>,
  board: Board,
  from: Square,
  to: Square,
  side: Side,
): boolean {
  if (!getSquare(board, from.col, from.row)) return false;
  const after = cloneBoard(board);
  makeMove(after, from, to);
  return (counts.get(positionKey(after, otherSide(side))) ?? 0) >= 2;
}

/**
 * The side's legal moves that do not repeat a position a third time; null
 * (no filtering) when none repeats, when all of them do, or when there is none.
 */
export function nonRepeatingMoves(counts: Map<string, number>, board: Board, side: Side): FromTo[] | null {
  const legal = legalMovesFor(board, side);
  if (legal.length === 0) return null;
  const fresh = legal.filter(({ from, to }) => !wouldRepeatThirdTime(counts, board, from, to, side));
  if (fresh.length === 0 || fresh.length === legal.length) return null;
  return fresh;
}

/**
 * Play refuses a move that does not checkmate when it would lose by perpetual
 * check. When that refuses every legal move, the side to move has nothing left
 * to play and loses by perpetual check; this gives that verdict (null
 * otherwise, also when the side has no legal move at all: that is checkmate).
 */
export function perpetualCheckForcedLoss(startBoard: Board, startSide: Side, moves: FromTo[]): RulesVerdict | null {
  const board = cloneBoard(startBoard);
  let side = startSide;
  for (const move of moves ?? []) {
    makeMove(board, move.from, move.to);
    side = otherSide(side);
  }
  const legal = legalMovesFor(board, side);
  if (legal.length === 0) return null;
  for (const move of legal) {
    const after = cloneBoard(board);
    makeMove(after, move.from, move.to);
    if (isCheckmated(after, otherSide(side))) return null;
    const verdict = adjudicateRules(startBoard, startSide, [...(moves ?? []), move]);
    if (verdict?.kind !== 'perpetualLoss' || verdict.loser !== side) return null;
  }
  return { kind: 'perpetualLoss', loser: side };
}
