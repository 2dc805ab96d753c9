// A move tree written compactly, for storage: the main line's moves in order,
// each followed by its comment as `{ c }` and then by its alternatives, each a
// line of its own written the same way. A node costs its move text instead of
// a nested object, about a quarter of the size. Knows no rules, so stores can
// use it without loading them.
import type { MoveTreeNode } from './importTree';

export type MoveLine = (string | { c: string } | MoveLine)[];

export function moveTreeToLine(roots: readonly MoveTreeNode[]): MoveLine {
  const out: MoveLine = [];
  for (let siblings = roots; siblings.length > 0; siblings = siblings[0].children) {
    const main = siblings[0];
    out.push(main.uci);
    if (typeof main.comment === 'string') out.push({ c: main.comment });
    for (let i = 1; i < siblings.length; i++) out.push(moveTreeToLine([siblings[i]]));
  }
  return out;
}

/** The moves of a line's main line: its own moves, without alternatives. */
export function moveLineMainMoves(line: unknown): string[] {
  return Array.isArray(line) ? line.filter((part): part is string => typeof part === 'string') : [];
}

/** The tree a `MoveLine` was written from; parts of the wrong shape are skipped. */
export function moveTreeFromLine(line: unknown): MoveTreeNode[] {
  const roots: MoveTreeNode[] = [];
  if (!Array.isArray(line)) return roots;
  let next = roots; // where the next main-line move goes
  let siblings: MoveTreeNode[] | undefined; // the last move's list, which its alternatives join
  let last: MoveTreeNode | undefined;
  for (const part of line) {
    if (typeof part === 'string') {
      last = { uci: part, children: [] };
      next.push(last);
      siblings = next;
      next = last.children;
    } else if (Array.isArray(part)) {
      siblings?.push(...moveTreeFromLine(part));
    } else if (last && part && typeof part === 'object' && typeof (part as { c?: unknown }).c === 'string') {
      last.comment = (part as { c: string }).c;
    }
  }
  return roots;
}
