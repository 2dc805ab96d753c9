// A personal-book item as a book item record: its UCI move tree becomes
// numbered rows of red and black moves in Vietnamese notation, and every fork
// a footnote whose variants hold the branches, so the book reader reads it
// like any built-in item.
import { cloneBoard, otherSide, type Board, type Side } from '../xiangqi/board';
import type { Cuc, Footnote, FootnoteVariant, MoveRow } from '../xiangqi/cuc';
import { gameStateFromFen } from '../xiangqi/gameState';
import type { MoveTreeNode } from '../xiangqi/importTree';
import { applyValidatedMove } from '../xiangqi/moves';
import { notationFromMove } from '../xiangqi/notation';
import { parseUciMove } from '../xiangqi/uci';
import { chapterPathLabel, type UserBookItem } from './userBooks';

type Walk = {
  rows: MoveRow[];
  footnotes: Footnote[];
  board: Board;
  side: Side;
  nextStep: number;
  open: MoveRow | null;
};

/** The next footnote number, and how many branches were left out for an illegal first move. */
type Counter = { next: number; dropped: number };

function closeOpen(w: Walk): void {
  if (w.open) {
    w.rows.push(w.open);
    w.open = null;
  }
}

/** Checks and makes one move; false (and nothing changed) when it is not a legal move of the side to move. */
function addMove(w: Walk, node: MoveTreeNode): boolean {
  if (!node || typeof node.uci !== 'string') return false;
  const move = parseUciMove(node.uci);
  if (!move) return false;
  const piece = w.board[move.from.row]?.[move.from.col];
  if (!piece || piece.side !== w.side) return false;
  const notation = notationFromMove(w.board, move.from, move.to, piece);
  if (!applyValidatedMove(w.board, move.from, move.to, w.side).ok) return false;
  const fromTo: [[number, number], [number, number]] = [
    [move.from.col, move.from.row],
    [move.to.col, move.to.row],
  ];
  const comment = typeof node.comment === 'string' ? node.comment.trim() : '';
  if (w.side === 'red') {
    closeOpen(w);
    const row: MoveRow = { step: w.nextStep, red: notation, black: null, redFromTo: fromTo };
    if (comment) row.note = comment;
    w.open = row;
    w.nextStep++;
  } else if (w.open && w.open.red !== null && w.open.black === null) {
    w.open.black = notation;
    w.open.blackFromTo = fromTo;
    if (comment) w.open.blackNote = comment;
    closeOpen(w);
  } else {
    const row: MoveRow = { step: w.nextStep, red: null, black: notation, blackFromTo: fromTo };
    if (comment) row.blackNote = comment;
    w.rows.push(row);
    w.nextStep++;
  }
  w.side = otherSide(w.side);
  return true;
}

function walkNodes(start: readonly MoveTreeNode[], w: Walk, counter: Counter): void {
  let nodes = start;
  for (;;) {
    if (!Array.isArray(nodes) || nodes.length === 0) {
      closeOpen(w);
      return;
    }
    if (nodes.length === 1) {
      // An illegal or unreadable move ends this line at the last legal one.
      if (!addMove(w, nodes[0])) {
        closeOpen(w);
        return;
      }
      nodes = nodes[0].children;
      continue;
    }
    fork(nodes, w, counter);
    return;
  }
}

function fork(nodes: readonly MoveTreeNode[], w: Walk, counter: Counter): void {
  const id = String(counter.next++);
  const atStep = w.open ? w.open.step : w.nextStep;
  const variants: FootnoteVariant[] = [];
  for (const node of nodes) {
    const branch: Walk = {
      rows: [],
      footnotes: [],
      board: cloneBoard(w.board),
      side: w.side,
      nextStep: atStep,
      open: null,
    };
    walkNodes([node], branch, counter);
    // A branch whose first move is not legal has nothing to show: it is left
    // out (and counted, so the reader can say so).
    if (branch.rows.length === 0) {
      counter.dropped++;
      continue;
    }
    const variant: FootnoteVariant = { label: String(variants.length + 1), moves: branch.rows };
    if (branch.footnotes.length > 0) variant.footnotes = branch.footnotes;
    variants.push(variant);
  }
  if (variants.length === 0) {
    closeOpen(w);
    return;
  }
  const footnote: Footnote = { id, atStep, side: w.side, variants };
  w.footnotes.push(footnote);
  if (w.open) {
    w.open.footnotes = [...(w.open.footnotes ?? []), id];
    closeOpen(w);
  } else if (w.rows.length > 0) {
    const last = w.rows[w.rows.length - 1];
    last.footnotes = [...(last.footnotes ?? []), id];
  } else {
    // A fork before any move: a row without moves ahead of the first step carries it, so the reader offers
    // the branches on the start position (a row with moves would show them after those moves were made).
    w.rows.push({ step: atStep - 1, red: null, black: null, footnotes: [id] });
  }
}

/** The line source of an item: its move tree, else its main line as a single chain. */
function itemTree(item: UserBookItem): MoveTreeNode[] {
  if (Array.isArray(item.moveTree) && item.moveTree.length > 0) return item.moveTree;
  const moves = Array.isArray(item.uciMoves) ? item.uciMoves : [];
  let tree: MoveTreeNode[] = [];
  for (let i = moves.length - 1; i >= 0; i--) tree = [{ uci: moves[i], children: tree }];
  return tree;
}

export function cucFromUserBookItem(item: UserBookItem): Cuc {
  return convertUserBookItem(item).cuc;
}

/** The record, and how many branches of the stored tree were left out because their first move is illegal. */
export function convertUserBookItem(item: UserBookItem): { cuc: Cuc; droppedBranches: number } {
  const start = gameStateFromFen(item.fen);
  const walk: Walk = {
    rows: [],
    footnotes: [],
    board: cloneBoard(start.board),
    side: start.sideToMove ?? 'red',
    nextStep: 1,
    open: null,
  };
  const counter: Counter = { next: 1, dropped: 0 };
  walkNodes(itemTree(item), walk, counter);
  const cuc: Cuc = {
    id: item.sortIndex + 1,
    initialFen: item.fen,
    title: item.title,
    mainline: {
      label: '',
      endsAtFigure: walk.rows.length > 0 ? walk.rows[walk.rows.length - 1].step : 0,
      moves: walk.rows,
    },
  };
  if (walk.footnotes.length > 0) cuc.mainline.footnotes = walk.footnotes;
  if (item.chapterPath && item.chapterPath.length > 0) cuc.chapterTitle = chapterPathLabel(item.chapterPath);
  const description = item.gameInfo?.openingComment?.trim();
  if (description) cuc.description = description;
  return { cuc, droppedBranches: counter.dropped };
}
