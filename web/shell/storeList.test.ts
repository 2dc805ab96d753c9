import test from 'node:test';
import assert from 'node:assert/strict';
import { PERSISTED_STORES, rehydratePreferences } from './storeList';

test('the store list names each store by its own key and version', () => {
  assert.equal(PERSISTED_STORES.length, 19);
  assert.equal(new Set(PERSISTED_STORES.map((s) => s.key)).size, 19);
  for (const { key, version, store } of PERSISTED_STORES) {
    assert.equal(store.storeKey, key);
    assert.equal(store.storeVersion, version, key);
    assert.equal(store.getState()._hasHydrated, false, key);
  }
});

test('the start-up restore finishes for every store on first run, with no window at all', async () => {
  await rehydratePreferences();
  for (const { key, store } of PERSISTED_STORES) assert.equal(store.getState()._hasHydrated, true, key);
});
