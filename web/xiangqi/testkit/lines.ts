// Builds recorded move rows from UCI moves, so line fixtures are legal by construction.
import { getSquare, otherSide, type Board, type Side } from '../board';
import type { MoveRow, RecordedFromTo } from '../cuc';
import { gameStateFromFen } from '../gameState';
import { isMoveLegalForPlay } from '../moves';
import { notationFromMove } from '../notation';
import { parseUciMove } from '../uci';

export interface BuiltLine {
  rows: MoveRow[];
  board: Board;
  side: Side;
}

/** Rows from the position (board, side to move) starting at step; pairs recorded when asked. */
export function rowsFrom(board: Board, side: Side, step: number, ucis: string[], withPairs = false): BuiltLine {
  const b = board.map((r) => r.slice());
  const rows: MoveRow[] = [];
  let current: MoveRow | null = null;
  let s = side;
  for (const uci of ucis) {
    const { from, to } = parseUciMove(uci)!;
    const check = isMoveLegalForPlay(b, from, to, s);
    if (!check.ok) throw new Error(`${uci}: ${check.reason}`);
    const notation = notationFromMove(b, from, to, getSquare(b, from.col, from.row)!);
    const pair: RecordedFromTo = [
      [from.col, from.row],
      [to.col, to.row],
    ];
    if (s === 'red' || !current) {
      current = { step, red: null, black: null };
      rows.push(current);
      step++;
    }
    if (s === 'red') {
      current.red = notation;
      if (withPairs) current.redFromTo = pair;
    } else {
      current.black = notation;
      if (withPairs) current.blackFromTo = pair;
      current = null;
    }
    b[to.row][to.col] = b[from.row][from.col];
    b[from.row][from.col] = null;
    s = otherSide(s);
  }
  return { rows, board: b, side: s };
}

export function rowsFromFen(fen: string, step: number, ucis: string[], withPairs = false): BuiltLine {
  const state = gameStateFromFen(fen);
  return rowsFrom(state.board, state.sideToMove ?? 'red', step, ucis, withPairs);
}
