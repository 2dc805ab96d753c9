// Lists of FEN positions, one a line, and the titles given to what a file holds.
import { boardFromFen, type Board, type Side } from './board';
import { boardToFen, sideFromFen } from './fen';
import { isInCheck, kingsFaceEachOther } from './moves';
import { resolveSetupSideToMove } from './setup';
import type { ImportBatch } from './importTree';

export interface ImportedPosition {
  fen: string;
  board: Board;
}

export function splitFenLines(text: string): string[] {
  return text
    .replace(/\r\n/g, '\n')
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l !== '' && !l.startsWith('#'));
}

function kingCount(board: Board, side: Side): number {
  let n = 0;
  for (const row of board) for (const p of row) if (p && p.type === 'Tg' && p.side === side) n++;
  return n;
}

/** Why a start position cannot be played from, in the readers' words. */
export type StartProblem = 'thiếu Tướng' | 'thừa Tướng' | 'hai Tướng đối mặt' | 'Tướng bên không đi đang bị chiếu';

/**
 * Why a position cannot be played from, or null: it needs one king a side,
 * not facing each other, and, once the side to move is known, the other
 * side's king not already attacked (the first move would take it). Anything
 * else would give the rules a position they cannot handle. Every reader
 * applies it to its start position.
 */
export function startProblem(board: Board, side?: Side): StartProblem | null {
  const red = kingCount(board, 'red');
  const black = kingCount(board, 'black');
  if (red === 0 || black === 0) return 'thiếu Tướng';
  if (red > 1 || black > 1) return 'thừa Tướng';
  if (kingsFaceEachOther(board)) return 'hai Tướng đối mặt';
  if (side && isInCheck(board, side === 'red' ? 'black' : 'red')) return 'Tướng bên không đi đang bị chiếu';
  return null;
}

export function isPlayableStart(board: Board, side?: Side): boolean {
  return startProblem(board, side) === null;
}

/** Side to move of a position whose text does not say: black only when black is in check. */
export function setupSide(board: Board): Side {
  const r = resolveSetupSideToMove(board);
  return r.ok ? r.side : 'red';
}

export function parseImportFens(text: string): ImportBatch<ImportedPosition> {
  const out: ImportBatch<ImportedPosition> = { ok: [], invalidCount: 0 };
  for (const line of splitFenLines(text)) {
    let board: Board;
    try {
      board = boardFromFen(line);
    } catch {
      out.invalidCount++;
      continue;
    }
    const side = sideFromFen(line) ?? setupSide(board);
    if (!isPlayableStart(board, side)) {
      out.invalidCount++;
      continue;
    }
    out.ok.push({ fen: boardToFen(board, side), board });
  }
  return out;
}

export function titleFromFileName(name: string): string {
  const base = name.slice(Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\')) + 1);
  const trimmed = base.trim();
  const dot = trimmed.lastIndexOf('.');
  const title = (dot >= 0 ? trimmed.slice(0, dot) : trimmed).trim();
  if (title) return title;
  return base || 'FEN';
}

export function titlesForFileFens(name: string, count: number): string[] {
  if (count <= 0) return [];
  const title = titleFromFileName(name);
  if (count === 1) return [title];
  return Array.from({ length: count }, (_, i) => `${title} (${i + 1})`);
}
