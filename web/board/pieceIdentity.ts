// Which drawn piece is which from one position to the next. A piece keeps its
// id while it moves, so a move changes the place of one piece element (and
// removes the one it captured) instead of taking a piece element away on one
// square and making a new one on another.
import type { Board, Piece } from '../xiangqi/board';

export type PlacedPiece = { id: string; col: number; row: number; piece: Piece };

const samePiece = (a: Piece, b: Piece) => a.type === b.type && a.side === b.side;

/**
 * The pieces of `board`, each with the id it had in `previous`: a piece that
 * stayed on its square keeps its id; a piece that appeared elsewhere takes the
 * id of the nearest piece of its kind that left its square; any other gets an
 * id no piece on this board has. Sorted by id, so a piece element keeps its
 * place among its siblings for as long as it lives.
 */
export function identifyPieces(board: Board, previous: readonly PlacedPiece[] | null): PlacedPiece[] {
  const before = new Map<number, PlacedPiece>();
  for (const p of previous ?? []) before.set(p.row * 9 + p.col, p);
  const out: PlacedPiece[] = [];
  const arrived: { col: number; row: number; piece: Piece }[] = [];
  const kept = new Set<string>();
  for (let row = 0; row < board.length; row++) {
    const line = board[row];
    if (!line) continue;
    for (let col = 0; col < line.length; col++) {
      const piece = line[col];
      if (!piece) continue;
      const was = before.get(row * 9 + col);
      if (was && samePiece(was.piece, piece)) {
        out.push({ id: was.id, col, row, piece });
        kept.add(was.id);
      } else arrived.push({ col, row, piece });
    }
  }
  if (arrived.length > 0) {
    const left = (previous ?? []).filter((p) => !kept.has(p.id));
    const taken = new Set(kept);
    const fresh = new Map<string, number>();
    for (const a of arrived) {
      let best = -1;
      let bestDistance = Infinity;
      left.forEach((p, i) => {
        if (taken.has(p.id) || !samePiece(p.piece, a.piece)) return;
        const d = Math.abs(p.col - a.col) + Math.abs(p.row - a.row);
        if (d < bestDistance) {
          best = i;
          bestDistance = d;
        }
      });
      let id: string;
      if (best >= 0) id = left[best].id;
      else {
        const kind = `${a.piece.side}-${a.piece.type}`;
        let n = fresh.get(kind) ?? 0;
        while (taken.has(`${kind}-${n}`)) n++;
        fresh.set(kind, n + 1);
        id = `${kind}-${n}`;
      }
      taken.add(id);
      out.push({ id, ...a });
    }
  }
  return out.sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}
