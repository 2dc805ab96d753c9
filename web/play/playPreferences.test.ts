import test from 'node:test';
import assert from 'node:assert/strict';
import {
  migratePlayDepth,
  migratePlayPreferences,
  migratePlayPreferencesState,
  playSessionFromPreferences,
  primaryHumanSide,
  toggleEngineSide,
} from './playPreferences';

test('depth migration from each stored version', () => {
  const cases: [number, number, number][] = [
    // [stored depth, stored version, depth now]
    [15, 6, 14],
    [13, 5, 10],
    [45, 3, 18],
    [11, 7, 14],
    [2, 4, 5],
    [10, 4, 14],
    [20, 4, 10],
    [12, 0, 5],
    [10, 5, 5],
    [20, 5, 18],
    [20, 6, 18],
    [5, 7, 5],
    [8, 7, 10],
    [14, 7, 18],
    [14, 8, 14],
    [7, 8, 7],
    [9, 7, 9], // in no table: passes unchanged
  ];
  for (const [depth, version, expected] of cases) {
    assert.equal(migratePlayDepth(depth, version), expected, `depth ${depth} from v${version}`);
  }
});

test('stored preference records of older forms', () => {
  assert.deepEqual(migratePlayPreferences({ humanSide: 'black', depth: 10 }, 7), {
    engineSides: { red: true, black: false },
    depth: 10,
    coach: false,
  });
  assert.deepEqual(migratePlayPreferences({ engineSides: { red: false, black: true }, depth: 15, coach: true }, 6), {
    engineSides: { red: false, black: true },
    depth: 14,
    coach: true,
  });
  assert.deepEqual(migratePlayPreferences({ engineSides: { red: true, black: true }, depth: 10, coach: 'yes' }, 8), {
    engineSides: { red: true, black: true },
    depth: 10,
    coach: false,
  });
  for (const bad of [
    null,
    'x',
    { depth: '10', humanSide: 'red' },
    { depth: 10 },
    { depth: 10, engineSides: { red: 1, black: 0 } },
  ]) {
    assert.equal(migratePlayPreferences(bad, 7), null, JSON.stringify(bad));
  }
  assert.deepEqual(migratePlayPreferencesState({ preferences: { humanSide: 'red', depth: 45 } }, 3), {
    preferences: { engineSides: { red: false, black: true }, depth: 18, coach: false },
  });
  assert.deepEqual(migratePlayPreferencesState(undefined, 3), { preferences: null });
});

test('sides and the session built from preferences', () => {
  assert.equal(primaryHumanSide({ red: false, black: true }), 'red');
  assert.equal(primaryHumanSide({ red: true, black: false }), 'black');
  assert.equal(primaryHumanSide({ red: true, black: true }), 'red');
  assert.deepEqual(toggleEngineSide({ red: false, black: true }, 'red'), { red: true, black: true });
  assert.deepEqual(playSessionFromPreferences({ engineSides: { red: true, black: false }, depth: 13, coach: true }), {
    engineSides: { red: true, black: false },
    depth: 10,
    flipped: true,
    coach: true,
  });
});
