// Squares and moves in UCI form ("a0".."i9"), and the engine's "info" lines.
import type { Square } from './board';

export interface UciMove {
  from: Square;
  to: Square;
}

export interface UciInfo {
  depth: number | null;
  scoreCp: number | null;
  mate: number | null;
  pv: string | null;
}

export function coordToUci(square: Square): string {
  return String.fromCharCode(97 + square.col) + String(square.row);
}

export function uciToCoord(text: string): Square | null {
  if (typeof text !== 'string' || text.length < 2) return null;
  const col = text.charCodeAt(0) - 97;
  const digits = /^\d+/.exec(text.slice(1));
  if (!digits) return null;
  const row = Number(digits[0]);
  if (col < 0 || col > 8 || row > 9) return null;
  return { col, row };
}

export function parseUciMove(text: string): UciMove | null {
  if (typeof text !== 'string' || text.length < 4) return null;
  const from = uciToCoord(text.slice(0, 2));
  const to = uciToCoord(text.slice(2, 4));
  return from && to ? { from, to } : null;
}

// Readers name every move they keep, so the names of moves between squares on
// the board are made once and shared.
const MOVE_NAMES: (string | undefined)[] = new Array(90 * 90);

const boardIndex = (sq: Square) =>
  Number.isInteger(sq.col) && Number.isInteger(sq.row) && sq.col >= 0 && sq.col <= 8 && sq.row >= 0 && sq.row <= 9
    ? sq.row * 9 + sq.col
    : -1;

export function moveToUci(from: Square, to: Square): string {
  const f = boardIndex(from);
  const t = boardIndex(to);
  if (f < 0 || t < 0) return coordToUci(from) + coordToUci(to);
  return (MOVE_NAMES[f * 90 + t] ??= coordToUci(from) + coordToUci(to));
}

// A token that is missing or not a finite number reads as null rather than NaN,
// so a garbled line never poisons a score.
function finiteOrNull(token: string | undefined): number | null {
  if (token === undefined) return null;
  const n = Number(token);
  return Number.isFinite(n) ? n : null;
}

export function parseUciInfoLine(line: string): UciInfo | null {
  if (typeof line !== 'string' || !line.startsWith('info ')) return null;
  const info: UciInfo = { depth: null, scoreCp: null, mate: null, pv: null };
  const tokens = line.split(/\s+/);
  for (let i = 1; i < tokens.length; i++) {
    const tok = tokens[i];
    if (tok === 'depth') {
      info.depth = finiteOrNull(tokens[++i]);
    } else if (tok === 'score') {
      const kind = tokens[++i];
      const value = finiteOrNull(tokens[++i]);
      if (kind === 'cp') info.scoreCp = value;
      else if (kind === 'mate') info.mate = value;
    } else if (tok === 'pv') {
      info.pv = tokens.slice(i + 1).join(' ');
      break;
    } else if (tok === 'string') {
      // Free text follows; its words are not fields.
      break;
    }
  }
  return info;
}
