import test from 'node:test';
import assert from 'node:assert/strict';
import { createJSONStorage } from 'zustand/middleware';
import { useSavedPositionsStore } from './savedPositionsStore';
import { flattenGroupsForPick, groupSavedPositions } from './savedPositions';

/** Restores the store from one stored text, as the start-up restore does. */
async function restoreFrom(text: string) {
  const written: string[] = [];
  useSavedPositionsStore.persist.setOptions({
    storage: createJSONStorage(() => ({
      getItem: () => text,
      setItem: (_key: string, value: string) => void written.push(value),
      removeItem: () => {},
    })),
  });
  useSavedPositionsStore.setState({ groups: [], positions: [], _hasHydrated: false });
  await useSavedPositionsStore.restore();
  return { state: useSavedPositionsStore.getState(), written };
}

test('a version 3 record with a self-parent and a loop of two loads with every group and position', async () => {
  const stored = {
    version: 3,
    state: {
      groups: [
        { id: 'self', title: 'Self', parentId: 'self', createdAt: 1, updatedAt: 1 },
        { id: 'a', title: 'A', parentId: 'b', createdAt: 1, updatedAt: 3 },
        { id: 'b', title: 'B', parentId: 'a', createdAt: 1, updatedAt: 2 },
      ],
      positions: [
        { id: 'p1', fen: 'x', title: 'In B', groupId: 'b' },
        { id: 'p2', fen: 'x', title: 'Lost group', groupId: 'gone', uciMoves: 'not a list' },
      ],
    },
  };
  const { state } = await restoreFrom(JSON.stringify(stored));
  assert.equal(state._hasHydrated, true);
  assert.deepEqual(
    state.groups.map((g) => [g.id, g.parentId]),
    [
      ['self', null],
      ['a', 'b'],
      ['b', null],
    ],
  );
  assert.deepEqual(
    flattenGroupsForPick(state.groups).map((r) => `${r.group.id}:${r.depth}`),
    ['b:0', 'a:1', 'self:0'],
  );
  const cards = groupSavedPositions(state.groups, state.positions, 'Ungrouped');
  const ids = (views: typeof cards): string[] =>
    views.flatMap((v) => [...v.positions.map((p) => p.id), ...ids(v.children)]);
  assert.deepEqual(ids(cards).sort(), ['p1', 'p2']);
  assert.equal(state.positions.find((p) => p.id === 'p2')?.groupId, null);
  assert.equal(state.positions.find((p) => p.id === 'p2')?.uciMoves, undefined);
});

test('a version 4 record is repaired the same way, and the next change writes version 4', async () => {
  const stored = {
    version: 4,
    state: {
      groups: [
        { id: 'top', title: 'Top', parentId: 'low', createdAt: 0, updatedAt: 0 },
        { id: 'mid', title: 'Mid', parentId: 'top', createdAt: 0, updatedAt: 0 },
        { id: 'low', title: 'Low', parentId: 'mid', createdAt: 0, updatedAt: 0 },
      ],
      positions: [{ id: 'p', fen: 'x', title: 'P', groupId: 'low', createdAt: 0, updatedAt: 0 }],
    },
  };
  const { state, written } = await restoreFrom(JSON.stringify(stored));
  assert.deepEqual(
    state.groups.map((g) => [g.id, g.parentId]),
    [
      ['top', 'low'],
      ['mid', null],
      ['low', 'mid'],
    ],
  );
  // The loop is cut where the walk up from the first group came back: "mid"
  // is now the root of three levels. Deleting it removes all three; the
  // position stays, ungrouped.
  state.removeGroup('mid');
  const after = useSavedPositionsStore.getState();
  assert.deepEqual(after.groups, []);
  assert.deepEqual(
    after.positions.map((p) => [p.id, p.groupId]),
    [['p', null]],
  );
  await new Promise((r) => setTimeout(r, 0));
  const last = JSON.parse(written.at(-1) ?? '{}');
  assert.equal(last.version, 4);
  assert.deepEqual(last.state.groups, []);
  assert.equal(last.state.positions[0].groupId, null);
});

test('an unreadable record leaves the store empty', async () => {
  const { state } = await restoreFrom(JSON.stringify({ version: 2, state: 'garbage' }));
  assert.deepEqual([state.groups, state.positions], [[], []]);
});
