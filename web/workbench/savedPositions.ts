// Saved positions and their tree of groups: the records, the repair of what
// was stored, the operations of the store and the views the screens draw.
//
// Groups point at their parent. A stored record may hold references that no
// longer hold (a deleted parent, a group that is its own parent, or a longer
// loop written by an older version or by hand): they are repaired when the
// record is read, and every walk of the tree still keeps a visited set, so a
// loop can neither hide positions nor make a walk run for ever.
import type { MoveTreeNode } from '../xiangqi/importTree';
import { newRecordId } from './recordIds';

export interface SavedGroup {
  id: string;
  title: string;
  parentId: string | null;
  createdAt: number;
  updatedAt: number;
}

export interface SavedPosition {
  id: string;
  fen: string;
  title: string;
  groupId: string | null;
  uciMoves?: string[];
  moveTree?: MoveTreeNode[];
  createdAt: number;
  updatedAt: number;
}

export interface SavedPositionsData {
  groups: SavedGroup[];
  positions: SavedPosition[];
}

export const EMPTY_SAVED_POSITIONS: SavedPositionsData = { groups: [], positions: [] };

/** A card of the saved-positions screen: a group (or the ungrouped bucket) with what it holds. */
export interface SavedGroupView {
  groupId: string | null;
  title: string;
  depth: number;
  positions: SavedPosition[];
  children: SavedGroupView[];
}

/** A group chosen in a dialog: ungrouped (null), a group's id, or a new group. */
export type GroupPick = string | null;
export const NEW_GROUP = 'new';

export interface GroupPickRow {
  group: SavedGroup;
  depth: number;
}

// ---------------------------------------------------------------- reading stored records

const text = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined);
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const asObject = (v: unknown): Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {};

function readGroup(value: unknown): SavedGroup | null {
  const g = asObject(value);
  const id = text(g.id);
  if (!id) return null;
  return {
    id,
    title: text(g.title) ?? '—',
    parentId: text(g.parentId) ?? null,
    createdAt: num(g.createdAt),
    updatedAt: num(g.updatedAt),
  };
}

function readPosition(value: unknown): SavedPosition | null {
  const p = asObject(value);
  const id = text(p.id);
  if (!id) return null;
  const position: SavedPosition = {
    id,
    fen: text(p.fen) ?? '',
    title: text(p.title) ?? '—',
    groupId: text(p.groupId) ?? null,
    createdAt: num(p.createdAt),
    updatedAt: num(p.updatedAt),
  };
  if (Array.isArray(p.uciMoves)) {
    const moves = p.uciMoves.filter((m): m is string => typeof m === 'string');
    if (moves.length) position.uciMoves = moves;
  }
  if (Array.isArray(p.moveTree) && p.moveTree.length) position.moveTree = p.moveTree as MoveTreeNode[];
  return position;
}

/**
 * Makes every reference hold: a parent that names no group, the group itself
 * or a group below it becomes null (a loop is cut where the walk up from a
 * group first comes back to a group it passed), and a position's group that
 * names no group becomes null. Records without an id are dropped, and a
 * second record with an id already seen is dropped too.
 */
export function repairSavedPositions(data: SavedPositionsData): SavedPositionsData {
  const seenGroups = new Set<string>();
  const groups = data.groups.filter((g) => !seenGroups.has(g.id) && seenGroups.add(g.id)).map((g) => ({ ...g }));
  const byId = new Map(groups.map((g) => [g.id, g]));
  for (const g of groups) if (g.parentId !== null && !byId.has(g.parentId)) g.parentId = null;
  for (const g of groups) {
    const passed = new Set<string>([g.id]);
    let current = g;
    while (current.parentId !== null) {
      if (passed.has(current.parentId)) {
        current.parentId = null;
        break;
      }
      passed.add(current.parentId);
      current = byId.get(current.parentId) as SavedGroup;
    }
  }
  const seenPositions = new Set<string>();
  const positions = data.positions
    .filter((p) => !seenPositions.has(p.id) && seenPositions.add(p.id))
    .map((p) => (p.groupId !== null && !byId.has(p.groupId) ? { ...p, groupId: null } : p));
  return { groups, positions };
}

/** A stored state of any version, rebuilt field by field and repaired. */
export function restoreSavedPositions(stored: unknown): SavedPositionsData {
  const s = asObject(stored);
  const groups = (Array.isArray(s.groups) ? s.groups : []).map(readGroup).filter((g): g is SavedGroup => g !== null);
  const positions = (Array.isArray(s.positions) ? s.positions : [])
    .map(readPosition)
    .filter((p): p is SavedPosition => p !== null);
  return repairSavedPositions({ groups, positions });
}

// ---------------------------------------------------------------- tree functions

export function savedPositionById(positions: readonly SavedPosition[], id: string | null | undefined) {
  if (!id) return undefined;
  return positions.find((p) => p.id === id);
}

function childrenByParent(groups: readonly SavedGroup[]): Map<string | null, SavedGroup[]> {
  const ids = new Set(groups.map((g) => g.id));
  const map = new Map<string | null, SavedGroup[]>();
  for (const g of groups) {
    const parent = g.parentId !== null && g.parentId !== g.id && ids.has(g.parentId) ? g.parentId : null;
    const list = map.get(parent);
    if (list) list.push(g);
    else map.set(parent, [g]);
  }
  return map;
}

/** The id followed by the ids of every group below it, depth first. */
export function collectGroupSubtreeIds(groups: readonly SavedGroup[], id: string): string[] {
  const children = childrenByParent(groups);
  const out: string[] = [];
  const visited = new Set<string>();
  const stack = [id];
  while (stack.length) {
    const next = stack.pop() as string;
    if (visited.has(next)) continue;
    visited.add(next);
    out.push(next);
    const kids = children.get(next) ?? [];
    for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i].id);
  }
  return out;
}

/** Latest activity first; equal times keep list order (the sort is stable). */
const byActivity = (list: readonly SavedGroup[]) => [...list].sort((a, b) => b.updatedAt - a.updatedAt);

/**
 * Every group once with its depth: parents before children, siblings by
 * latest activity. Groups that no walk from a root reaches (only a loop can
 * do that) are listed as roots, so none is lost.
 */
export function flattenGroupsForPick(groups: readonly SavedGroup[]): GroupPickRow[] {
  const children = childrenByParent(groups);
  const out: GroupPickRow[] = [];
  const visited = new Set<string>();
  const walk = (roots: readonly SavedGroup[]) => {
    const stack: GroupPickRow[] = byActivity(roots)
      .reverse()
      .map((group) => ({ group, depth: 0 }));
    while (stack.length) {
      const row = stack.pop() as GroupPickRow;
      if (visited.has(row.group.id)) continue;
      visited.add(row.group.id);
      out.push(row);
      const kids = byActivity(children.get(row.group.id) ?? []);
      for (let i = kids.length - 1; i >= 0; i--) stack.push({ group: kids[i], depth: row.depth + 1 });
    }
  };
  walk(children.get(null) ?? []);
  if (visited.size < groups.length) walk(groups.filter((g) => !visited.has(g.id)));
  return out;
}

/**
 * The cards of the saved-positions screen: the group tree in the order of
 * `flattenGroupsForPick`, then the ungrouped bucket when it holds positions
 * or when there are no groups at all.
 */
export function groupSavedPositions(
  groups: readonly SavedGroup[],
  positions: readonly SavedPosition[],
  ungroupedTitle: string,
): SavedGroupView[] {
  const ids = new Set(groups.map((g) => g.id));
  const byGroup = new Map<string | null, SavedPosition[]>();
  for (const p of positions) {
    const key = p.groupId !== null && ids.has(p.groupId) ? p.groupId : null;
    const list = byGroup.get(key);
    if (list) list.push(p);
    else byGroup.set(key, [p]);
  }
  const roots: SavedGroupView[] = [];
  const views = new Map<string, SavedGroupView>();
  for (const { group, depth } of flattenGroupsForPick(groups)) {
    const view: SavedGroupView = {
      groupId: group.id,
      title: group.title,
      depth,
      positions: byGroup.get(group.id) ?? [],
      children: [],
    };
    views.set(group.id, view);
    const parent = depth > 0 && group.parentId !== null ? views.get(group.parentId) : undefined;
    if (parent) parent.children.push(view);
    else roots.push(view);
  }
  const ungrouped = byGroup.get(null) ?? [];
  if (ungrouped.length || groups.length === 0) {
    roots.push({ groupId: null, title: ungroupedTitle, depth: 0, positions: ungrouped, children: [] });
  }
  return roots;
}

/** Every move of a tree, all branches counted. */
export function countTreeNodes(tree: readonly MoveTreeNode[]): number {
  let count = 0;
  const stack = [...tree];
  while (stack.length) {
    const node = stack.pop() as MoveTreeNode;
    count++;
    if (Array.isArray(node.children)) stack.push(...node.children);
  }
  return count;
}

export function positionHasMoves(p: Pick<SavedPosition, 'uciMoves' | 'moveTree'>): boolean {
  return (p.uciMoves?.length ?? 0) > 0 || (p.moveTree?.length ?? 0) > 0;
}

// ---------------------------------------------------------------- operations

export type Random = () => number;

export function createGroupIn(
  data: SavedPositionsData,
  title: string,
  now: number,
  parentId: string | null = null,
  random?: Random,
): { data: SavedPositionsData; group: SavedGroup | null } {
  const name = title.trim();
  if (!name) return { data, group: null };
  const parent = parentId !== null && data.groups.some((g) => g.id === parentId) ? parentId : null;
  const group: SavedGroup = {
    id: newRecordId('grp', now, random),
    title: name,
    parentId: parent,
    createdAt: now,
    updatedAt: now,
  };
  const groups = [group, ...data.groups.map((g) => (g.id === parent ? { ...g, updatedAt: now } : g))];
  return { data: { ...data, groups }, group };
}

/** Removes the group and every group below it; their positions become ungrouped. */
export function removeGroupIn(data: SavedPositionsData, id: string): SavedPositionsData {
  const removed = new Set(collectGroupSubtreeIds(data.groups, id));
  return {
    groups: data.groups.filter((g) => !removed.has(g.id)),
    positions: data.positions.map((p) => (p.groupId !== null && removed.has(p.groupId) ? { ...p, groupId: null } : p)),
  };
}

export interface SavePositionInput {
  fen: string;
  title: string;
  /** Given: kept when it names a group, else ungrouped. Left out: an update keeps the old group. */
  groupId?: string | null;
  uciMoves?: readonly string[] | null;
  moveTree?: readonly MoveTreeNode[] | null;
  /** A saved position's id makes this an update. */
  id?: string | null;
  now: number;
}

function copyTree(tree: readonly MoveTreeNode[]): MoveTreeNode[] {
  return JSON.parse(JSON.stringify(tree)) as MoveTreeNode[];
}

/** New and re-saved positions go first; the group they land in records the activity. */
export function savePositionIn(
  data: SavedPositionsData,
  input: SavePositionInput,
  random?: Random,
): { data: SavedPositionsData; position: SavedPosition | null } {
  const title = input.title.trim();
  if (!title) return { data, position: null };
  const { now } = input;
  const existing = savedPositionById(data.positions, input.id);
  const namesGroup = (id: string | null | undefined) => id != null && data.groups.some((g) => g.id === id);
  let groupId: string | null;
  if (input.groupId !== undefined) groupId = namesGroup(input.groupId) ? (input.groupId as string) : null;
  else groupId = existing && namesGroup(existing.groupId) ? existing.groupId : null;
  const position: SavedPosition = {
    id: existing ? existing.id : newRecordId('pos', now, random),
    fen: input.fen,
    title,
    groupId,
    createdAt: existing ? existing.createdAt : now,
    updatedAt: now,
  };
  if (input.uciMoves?.length) position.uciMoves = [...input.uciMoves];
  if (input.moveTree?.length) position.moveTree = copyTree(input.moveTree);
  const positions = [position, ...data.positions.filter((p) => p.id !== position.id)];
  const groups =
    groupId === null ? data.groups : data.groups.map((g) => (g.id === groupId ? { ...g, updatedAt: now } : g));
  return { data: { groups, positions }, position };
}

export function removePositionIn(data: SavedPositionsData, id: string): SavedPositionsData {
  return { ...data, positions: data.positions.filter((p) => p.id !== id) };
}

export function renamePositionIn(data: SavedPositionsData, id: string, title: string, now: number): SavedPositionsData {
  const name = title.trim();
  if (!name) return data;
  return { ...data, positions: data.positions.map((p) => (p.id === id ? { ...p, title: name, updatedAt: now } : p)) };
}

export function setPositionGroupIn(
  data: SavedPositionsData,
  id: string,
  groupId: string | null,
  now: number,
): SavedPositionsData {
  if (!data.positions.some((p) => p.id === id)) return data;
  const target = groupId !== null && data.groups.some((g) => g.id === groupId) ? groupId : null;
  return {
    groups: target === null ? data.groups : data.groups.map((g) => (g.id === target ? { ...g, updatedAt: now } : g)),
    positions: data.positions.map((p) => (p.id === id ? { ...p, groupId: target, updatedAt: now } : p)),
  };
}
