import test from 'node:test';
import assert from 'node:assert/strict';
import {
  EMPTY_SAVED_POSITIONS,
  collectGroupSubtreeIds,
  countTreeNodes,
  createGroupIn,
  flattenGroupsForPick,
  groupSavedPositions,
  removeGroupIn,
  renamePositionIn,
  restoreSavedPositions,
  savePositionIn,
  setPositionGroupIn,
  type SavedGroupView,
  type SavedPosition,
  type SavedPositionsData,
} from './savedPositions';
import { newRecordId } from './recordIds';
import { TEST_FEN, testGroup, testPosition } from './testkit/savedRecords';

const FEN = TEST_FEN;
const group = testGroup;
const position = testPosition;

/** The tree as "title(positions)[children]" text, easy to compare. */
function shape(views: SavedGroupView[]): string {
  return views
    .map(
      (v) =>
        `${v.title}:${v.depth}(${v.positions.map((p) => p.id).join(',')})` +
        (v.children.length ? `[${shape(v.children)}]` : ''),
    )
    .join(' ');
}

test('record ids: prefix, time in base 36, random part', () => {
  assert.equal(
    newRecordId('pos', 1_700_000_000_000, () => 0.123456789),
    `pos-${(1_700_000_000_000).toString(36)}-${(0.123456789).toString(36).slice(2, 8)}`,
  );
  assert.match(newRecordId('grp', Date.now()), /^grp-[0-9a-z]+-[0-9a-z]{0,6}$/);
});

test('restoring stored records of older versions and damaged ones', () => {
  const cases: { name: string; stored: unknown; groups: string; positions: string }[] = [
    {
      name: 'fields rebuilt with defaults',
      stored: {
        groups: [{ id: 'g1', title: 7, parentId: 3, createdAt: 'x' }],
        positions: [{ id: 'p1', fen: null, title: 'A', groupId: 'g1', uciMoves: ['h2e2', 5, 'h9g7'], moveTree: {} }],
      },
      groups: 'g1|—|null|0|0',
      positions: 'p1||A|g1|h2e2 h9g7|-',
    },
    {
      name: 'a group that is its own parent becomes a root',
      stored: { groups: [{ id: 'g1', title: 'G', parentId: 'g1', createdAt: 1, updatedAt: 2 }], positions: [] },
      groups: 'g1|G|null|1|2',
      positions: '',
    },
    {
      name: 'a loop of three groups is cut once; nothing is lost',
      stored: {
        groups: [group('a', 'c'), group('b', 'a'), group('c', 'b')],
        positions: [position('p', 'b')],
      },
      groups: 'a|a|c|0|0 b|b|null|0|0 c|c|b|0|0',
      positions: 'p|' + FEN + '|p|b|-|-',
    },
    {
      name: 'a missing parent and a missing group are repaired',
      stored: { groups: [group('a', 'gone')], positions: [position('p', 'gone')] },
      groups: 'a|a|null|0|0',
      positions: 'p|' + FEN + '|p|null|-|-',
    },
    {
      name: 'records without ids and repeated ids are dropped; lists that are not lists are empty',
      stored: { groups: [{ title: 'x' }, group('a', null), group('a', null, 5)], positions: 'nope' },
      groups: 'a|a|null|0|0',
      positions: '',
    },
    { name: 'nothing readable', stored: 'garbage', groups: '', positions: '' },
  ];
  for (const c of cases) {
    const data = restoreSavedPositions(c.stored);
    const g = data.groups.map((x) => [x.id, x.title, String(x.parentId), x.createdAt, x.updatedAt].join('|')).join(' ');
    const p = data.positions
      .map((x) =>
        [x.id, x.fen, x.title, String(x.groupId), x.uciMoves?.join(' ') ?? '-', x.moveTree ? 'tree' : '-'].join('|'),
      )
      .join(' ');
    assert.equal(g, c.groups, `${c.name}: groups`);
    assert.equal(p, c.positions, `${c.name}: positions`);
  }
});

test('tree walks end and list every group even when a loop was never repaired', () => {
  const loop = [group('a', 'b'), group('b', 'a'), group('r', null)];
  assert.deepEqual(
    flattenGroupsForPick(loop).map((r) => `${r.group.id}:${r.depth}`),
    ['r:0', 'a:0', 'b:1'],
  );
  assert.deepEqual(collectGroupSubtreeIds(loop, 'a'), ['a', 'b']);
  const views = groupSavedPositions(loop, [position('p', 'b'), position('q', null)], 'Ungrouped');
  assert.equal(shape(views), 'r:0() a:0()[b:1(p)] Ungrouped:0(q)');
});

test('group order: parents before children, siblings by latest activity, ties in list order', () => {
  const groups = [
    group('x', null, 5),
    group('y', null, 9),
    group('y1', 'y', 1),
    group('y2', 'y', 1),
    group('z', null, 5),
  ];
  assert.deepEqual(
    flattenGroupsForPick(groups).map((r) => `${r.group.id}:${r.depth}`),
    ['y:0', 'y1:1', 'y2:1', 'x:0', 'z:0'],
  );
});

test('the saved-positions cards: the ungrouped bucket shows when it holds positions or there are no groups', () => {
  assert.equal(shape(groupSavedPositions([], [], 'U')), 'U:0()');
  assert.equal(shape(groupSavedPositions([], [position('p', null), position('q', null)], 'U')), 'U:0(p,q)');
  assert.equal(shape(groupSavedPositions([group('g', null)], [position('p', 'g')], 'U')), 'g:0(p)');
  assert.equal(
    shape(groupSavedPositions([group('g', null)], [position('p', 'g'), position('q', 'gone')], 'U')),
    'g:0(p) U:0(q)',
  );
});

test('deleting a group with two levels below it removes all three; their positions become ungrouped', () => {
  let data: SavedPositionsData = {
    groups: [group('top', null), group('mid', 'top'), group('low', 'mid'), group('other', null)],
    positions: [position('p1', 'top'), position('p2', 'mid'), position('p3', 'low'), position('p4', 'other')],
  };
  data = removeGroupIn(data, 'top');
  assert.deepEqual(
    data.groups.map((g) => g.id),
    ['other'],
  );
  assert.equal(
    shape(groupSavedPositions(data.groups, data.positions, 'Ungrouped')),
    'other:0(p4) Ungrouped:0(p1,p2,p3)',
  );
});

test('creating groups: blank names refused, a missing parent makes a root, the parent moves up', () => {
  let data: SavedPositionsData = { groups: [group('a', null, 10), group('b', null, 20)], positions: [] };
  assert.equal(createGroupIn(data, '   ', 30).group, null);
  const root = createGroupIn(data, ' New ', 30, 'gone');
  assert.equal(root.group?.parentId, null);
  assert.equal(root.group?.title, 'New');
  assert.equal(root.data.groups[0], root.group);
  const child = createGroupIn(data, 'Child', 40, 'a');
  data = child.data;
  assert.equal(child.group?.parentId, 'a');
  assert.deepEqual(
    flattenGroupsForPick(data.groups).map((r) => r.group.id),
    ['a', child.group?.id, 'b'],
  );
});

test('saving positions: new first, updates move to the front, groups record the activity', () => {
  let data: SavedPositionsData = { groups: [group('g', null, 0), group('h', null, 0)], positions: [] };
  let r = savePositionIn(data, { fen: FEN, title: ' One ', groupId: 'g', uciMoves: ['h2e2'], now: 100 });
  const one = r.position as SavedPosition;
  assert.equal(one.title, 'One');
  assert.deepEqual(one.uciMoves, ['h2e2']);
  assert.equal(r.data.groups.find((g) => g.id === 'g')?.updatedAt, 100);
  data = savePositionIn(r.data, { fen: FEN, title: 'Two', now: 200 }).data;
  assert.deepEqual(
    data.positions.map((p) => p.title),
    ['Two', 'One'],
  );
  // Renaming keeps the place; re-saving moves it to the front and, without
  // moves given, leaves it without moves; without a group given the old one stays.
  data = renamePositionIn(data, one.id, 'Uno', 250);
  assert.deepEqual(
    data.positions.map((p) => p.title),
    ['Two', 'Uno'],
  );
  r = savePositionIn(data, { fen: FEN, title: 'Uno', id: one.id, now: 300 });
  assert.deepEqual(
    r.data.positions.map((p) => p.title),
    ['Uno', 'Two'],
  );
  assert.equal(r.position?.uciMoves, undefined);
  assert.equal(r.position?.groupId, 'g');
  assert.equal(r.position?.createdAt, 100);
  // A group that no longer exists is replaced by none.
  assert.equal(savePositionIn(data, { fen: FEN, title: 'X', groupId: 'gone', now: 1 }).position?.groupId, null);
  assert.equal(savePositionIn(data, { fen: FEN, title: '  ', now: 1 }).position, null);
  // An id that names nothing saves a new position.
  const fresh = savePositionIn(data, { fen: FEN, title: 'Y', id: 'pos-missing', now: 1 }).position;
  assert.notEqual(fresh?.id, 'pos-missing');
  // Changing the group: a missing group means ungrouped; the new group records the activity.
  let moved = setPositionGroupIn(r.data, one.id, 'h', 400);
  assert.equal(moved.positions.find((p) => p.id === one.id)?.groupId, 'h');
  assert.equal(moved.groups.find((g) => g.id === 'h')?.updatedAt, 400);
  moved = setPositionGroupIn(moved, one.id, 'gone', 500);
  assert.equal(moved.positions.find((p) => p.id === one.id)?.groupId, null);
});

test('a saved move tree is a deep copy; empty moves are dropped', () => {
  const tree = [
    {
      uci: 'h2e2',
      children: [
        { uci: 'h9g7', children: [] },
        { uci: 'b9c7', children: [] },
      ],
    },
  ];
  const r = savePositionIn(EMPTY_SAVED_POSITIONS, { fen: FEN, title: 'T', moveTree: tree, uciMoves: [], now: 1 });
  tree[0].children.pop();
  assert.equal(countTreeNodes(r.position?.moveTree ?? []), 3);
  assert.equal(r.position?.uciMoves, undefined);
});
