// Where a position opens: with moves, the review of its line; without, a game
// against the engine from it.
import type { MoveTreeNode } from '../xiangqi/importTree';

export interface OpenablePosition {
  fen: string;
  title: string;
  uciMoves?: readonly string[] | null;
  moveTree?: readonly MoveTreeNode[] | null;
  /** A saved position's id: the review then reads the moves from the store. */
  savedId?: string | null;
}

export function openPositionHref(p: OpenablePosition): string {
  const moves = p.uciMoves ?? [];
  const tree = p.moveTree ?? [];
  if (!moves.length && !tree.length) {
    return `/play?${new URLSearchParams({ fen: p.fen, title: p.title }).toString()}`;
  }
  const query = new URLSearchParams({ fen: p.fen, moves: moves.join(' '), title: p.title });
  if (p.savedId) query.set('savedId', p.savedId);
  // A tree without a saved position has no other way to the review.
  else if (tree.length) query.set('tree', JSON.stringify(tree));
  return `/game-review?${query.toString()}`;
}

export function editPositionHref(id: string): string {
  return `/board-setup?${new URLSearchParams({ id }).toString()}`;
}
