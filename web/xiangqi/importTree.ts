// Imported games: the move tree that every import reader produces, the small
// functions over it and over the game information, and the bounds that keep a
// hostile file from exhausting the page.
import { cloneBoard, getSquare, type Board, type Side, type Square } from './board';
import { copyPosition, fastMakeMove, fastMoveAllowed, fastOwnPiece, Position } from './moveGen';
import { loadPosition } from './positionSync';
import { isMoveLegalForPlay } from './moves';
import { onBoard } from './position';
import { moveToUci, parseUciMove } from './uci';
import { cleanInfoText, type GameInfo } from './gameInfo';

export {
  appendComment,
  cleanInfoText,
  compactGameInfo,
  detachedText,
  formatPlayers,
  titleFromParts,
  userBookItemSubtitle,
  type GameInfo,
} from './gameInfo';

export interface MoveTreeNode {
  uci: string;
  children: MoveTreeNode[];
  comment?: string;
}

export interface ImportedGame {
  fen: string;
  board: Board;
  title?: string;
  gameInfo?: GameInfo;
  uciMoves: string[];
  moveTree: MoveTreeNode[];
  /** The file's format version (XQF only). */
  version?: number;
  /** Set when a size bound was reached or the file ended inside the tree: the game holds what could be read. */
  truncated?: true;
}

export interface ImportBatch<T> {
  ok: T[];
  invalidCount: number;
  /** Set when the file held more moves than one file may bring: the games after the bound were not read. */
  truncated?: true;
}

export type TreePath = number[];

// Bounds on what one file may make the reader build. Real games stay far below
// them (the longest games have a few hundred plies, the largest real trees a
// few thousand nodes); a file past them is kept truncated or refused.
export const MAX_TREE_NODES = 100_000;
export const MAX_TREE_DEPTH = 1_000;
export const MAX_COMMENT_LENGTH = 65_536;
export const MAX_BINARY_FILE_BYTES = 16 * 1024 * 1024;
export const MAX_LIBRARY_FILE_BYTES = 256 * 1024 * 1024;
export const MAX_PGN_TEXT_LENGTH = 64 * 1024 * 1024;
export const MAX_PGN_VARIATION_DEPTH = 100;
/**
 * Moves kept from one file, all its games together: about ten thousand games
 * of a hundred moves, more than a personal collection holds, and about 100 MB
 * of trees in the page. A file past it keeps the games read until then.
 */
export const MAX_FILE_MOVES = 1_000_000;

/** What a file may still add to its trees, shared by all its games. */
export interface MoveBudget {
  left: number;
  /** Set when a move was left out because the budget was spent. */
  spent: boolean;
}

export function fileMoveBudget(moves = MAX_FILE_MOVES): MoveBudget {
  return { left: moves, spent: false };
}

/** Takes one move from the budget; false (and marked spent) when none is left. */
export function takeMove(budget: MoveBudget): boolean {
  if (budget.left <= 0) {
    budget.spent = true;
    return false;
  }
  budget.left--;
  return true;
}

/**
 * Adds a move under parent, or to the roots when parent is null. A move's
 * followers are kept in an array of exactly their number while they are few:
 * most moves have one follower and a branch point a handful, and an array
 * grown by push keeps room for sixteen more.
 */
export function appendMove(roots: MoveTreeNode[], parent: MoveTreeNode | null, node: MoveTreeNode): void {
  if (!parent) {
    roots.push(node);
    return;
  }
  const children = parent.children;
  const n = children.length;
  if (n >= 8) {
    // Many alternatives (a hostile file may hold a hundred thousand): grown as usual.
    children.push(node);
    return;
  }
  const next = new Array<MoveTreeNode>(n + 1);
  for (let i = 0; i < n; i++) next[i] = children[i];
  next[n] = node;
  parent.children = next;
}

/** The root alternatives in an array of exactly their number (they were grown by push). */
export function exactRoots(roots: MoveTreeNode[]): MoveTreeNode[] {
  return roots.length > 0 ? roots.slice() : roots;
}

// ---- tree helpers ----

export function mainlineFromTree(tree: MoveTreeNode[]): string[] {
  // Counted first and made at its length: a list grown move by move keeps up
  // to half as much again in spare room, for every game of a file.
  let n = 0;
  for (let list = tree; list.length > 0; list = list[0].children) n++;
  const out = new Array<string>(n);
  let i = 0;
  for (let list = tree; list.length > 0; list = list[0].children) out[i++] = list[0].uci;
  return out;
}

export function mainlinePath(tree: MoveTreeNode[]): TreePath {
  const out: TreePath = [];
  let list = tree;
  while (list.length > 0) {
    out.push(0);
    list = list[0].children;
  }
  return out;
}

export function treeChoicesAt(tree: MoveTreeNode[], path: TreePath): MoveTreeNode[] {
  let list = tree;
  for (const i of path) {
    const node = list[i];
    if (!node) return [];
    list = node.children;
  }
  return list;
}

export function clampTreePath(tree: MoveTreeNode[], path: TreePath): TreePath {
  const out: TreePath = [];
  let list = tree;
  for (const i of path) {
    const node = list[i];
    if (!node) break;
    out.push(i);
    list = node.children;
  }
  return out;
}

export function extendPathMainline(tree: MoveTreeNode[], path: TreePath, choice: number): TreePath {
  const node = treeChoicesAt(tree, path)[choice];
  if (!node || clampTreePath(tree, path).length !== path.length) return clampTreePath(tree, path);
  const out = [...path, choice];
  let list = node.children;
  while (list.length > 0) {
    out.push(0);
    list = list[0].children;
  }
  return out;
}

export function uciPathFromTree(tree: MoveTreeNode[], path: TreePath): string[] {
  const out: string[] = [];
  let list = tree;
  for (const i of path) {
    const node = list[i];
    if (!node) break;
    out.push(node.uci);
    list = node.children;
  }
  return out;
}

export function countTreeMoves(tree: MoveTreeNode[]): number {
  let n = 0;
  const stack: MoveTreeNode[][] = [tree];
  while (stack.length > 0) {
    const list = stack.pop()!;
    n += list.length;
    for (const node of list) if (node.children.length > 0) stack.push(node.children);
  }
  return n;
}

export function treePathKey(path: TreePath): string {
  return path.join('.');
}

export function tryParseUci(text: string): ReturnType<typeof parseUciMove> {
  return parseUciMove(text);
}

export function treeNodeAtPly(tree: MoveTreeNode[], path: TreePath, ply: number): MoveTreeNode | undefined {
  if (ply <= 0) return undefined;
  const steps = Math.min(ply, path.length);
  let list = tree;
  let node: MoveTreeNode | undefined;
  for (let k = 0; k < steps; k++) {
    node = list[path[k]];
    if (!node) return undefined;
    list = node.children;
  }
  return node;
}

export function commentAtPly(
  tree: MoveTreeNode[],
  path: TreePath,
  ply: number,
  openingComment?: string,
): string | undefined {
  if (ply <= 0) return cleanInfoText(openingComment);
  return cleanInfoText(treeNodeAtPly(tree, path, ply)?.comment);
}

export function withNodeComment(node: MoveTreeNode, text: string | null | undefined): MoveTreeNode {
  const c = cleanInfoText(text);
  return c === undefined ? node : { ...node, comment: c };
}

// ---- trees read from binary files ----

/** A move as a binary file stores it, before any rule has looked at it. */
export interface RawMoveNode {
  /** Squares, or null when the stored value is not a square. */
  from: Square | null;
  to: Square | null;
  comment?: string;
  children: RawMoveNode[];
}

/**
 * An open level of a binary file's pre-order move list: the list its moves go
 * into (null past a bound, when they are read but not kept), and whether the
 * move that opened it has a sibling still to come.
 */
export interface RawTreeLevel {
  into: RawMoveNode[] | null;
  parentSibling: boolean;
}

/**
 * A subtree is closed: climbs to the nearest level whose parent has a sibling
 * pending and returns it; undefined when there is none, so the tree is done.
 */
export function resumeAfterClosedSubtree(levels: RawTreeLevel[]): RawTreeLevel | undefined {
  while (levels.length > 0) {
    const level = levels.pop()!;
    if (level.parentSibling) return level;
  }
  return undefined;
}

/**
 * Side to move of a binary file's start position: the colour of the piece on
 * the first move's from-square; without one, the file's own side.
 */
export function sideFromFirstMove(board: Board, roots: RawMoveNode[], fileSide: Side): Side {
  const first = roots[0];
  const p = first?.from ? getSquare(board, first.from.col, first.from.row) : null;
  return p ? p.side : fileSide;
}

/**
 * Replays a whole raw tree from the root. A move that is not legal is dropped
 * with everything below it; its siblings stay where they are. Walks depth
 * first on one position made move by move; a copy of it is kept only where a
 * move has siblings still to try, so a long line costs no copies and no call
 * depth. Stops, marking the budget spent, when the budget runs out.
 */
export function validateRawTree(
  board: Board,
  side: Side,
  roots: RawMoveNode[],
  budget: MoveBudget = fileMoveBudget(),
): MoveTreeNode[] {
  const out: MoveTreeNode[] = [];
  const loaded = loadPosition(board, true);
  if (!loaded) return out;
  const pos: Position = new Position();
  copyPosition(pos, loaded);
  // Branch points still to visit: the siblings left, and the position before them.
  type Branch = { raws: RawMoveNode[]; index: number; before: Position; side: Side; parent: MoveTreeNode | null };
  const branches: Branch[] = [];
  let raws = roots;
  let index = 0;
  let s = side;
  let parent: MoveTreeNode | null = null;
  for (;;) {
    if (index >= raws.length) {
      const b = branches.pop();
      if (!b) break;
      copyPosition(pos, b.before);
      ({ raws, index, side: s, parent } = b);
      continue;
    }
    const raw = raws[index];
    if (index + 1 < raws.length) {
      const before: Position = new Position();
      copyPosition(before, pos);
      branches.push({ raws, index: index + 1, before, side: s, parent });
    }
    // Either the line goes on below this move, or it ends and the next branch is taken.
    index = raws.length;
    const { from, to } = raw;
    if (!from || !to || !onBoard(from) || !onBoard(to)) continue;
    const f = from.row * 9 + from.col;
    const t = to.row * 9 + to.col;
    if (f === t || !fastOwnPiece(pos, f, s) || !fastMoveAllowed(pos, f, t, true)) continue;
    if (!takeMove(budget)) break;
    const node = withNodeComment({ uci: moveToUci(from, to), children: [] }, raw.comment);
    appendMove(out, parent, node);
    // A move that takes a king ends its line: nothing after it can be judged.
    if (!fastMakeMove(pos, f, t) || raw.children.length === 0) continue;
    raws = raw.children;
    index = 0;
    s = s === 'red' ? 'black' : 'red';
    parent = node;
  }
  return exactRoots(out);
}

/** The board after a legal move by side, or null. */
export function tryMove(board: Board, from: Square | null, to: Square | null, side: Side): Board | null {
  if (!from || !to) return null;
  const p = getSquare(board, from.col, from.row);
  if (!p || p.side !== side) return null;
  return legalBoardAfter(board, from, to, side);
}

/**
 * The board after the move when the play rules accept it (the movement rules,
 * the facing kings, and the mover's king not left attacked), else null. The
 * check makes and unmakes the move on the generator's own cells, so a board is
 * copied only for a move that stands, which matters when a file holds a
 * million moves.
 */
export function legalBoardAfter(board: Board, from: Square, to: Square, side: Side): Board | null {
  if (!isMoveLegalForPlay(board, from, to, side).ok) return null;
  const next = cloneBoard(board);
  next[to.row][to.col] = next[from.row][from.col];
  next[from.row][from.col] = null;
  return next;
}

export type LegalBoardAfter = typeof legalBoardAfter;
