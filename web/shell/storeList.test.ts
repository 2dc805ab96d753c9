import test from 'node:test';
import assert from 'node:assert/strict';
import { PERSISTED_STORES, rehydratePreferences, restoreRemainingStores } from './storeList';
import { restoreFirstScreenStores } from './firstScreenStores';
import { startBootRestore } from './bootStores';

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

test('theme and language are restored first and alone; the others start only once both are in', async () => {
  const started: string[] = [];
  const finish = new Map<string, () => void>();
  const originals = PERSISTED_STORES.map(({ store }) => store.restore);
  PERSISTED_STORES.forEach(({ key, store }) => {
    store.restore = () =>
      new Promise<void>((resolve, reject) => {
        started.push(key);
        // The language record fails to read: the others must start all the same.
        finish.set(key, key === 'locale-preference' ? () => reject(new Error('unreadable')) : resolve);
      });
  });
  const tick = () => new Promise((r) => setImmediate(r));
  try {
    let done = false;
    const all = rehydratePreferences().then(() => (done = true));
    await tick();
    assert.deepEqual(started, ['theme-preference', 'locale-preference']);
    finish.get('theme-preference')?.();
    await tick();
    assert.equal(started.length, 2, 'nothing else starts while the language record is being read');
    finish.get('locale-preference')?.();
    await tick();
    assert.deepEqual(
      started.slice(2),
      PERSISTED_STORES.filter((s) => !s.boot).map((s) => s.key),
    );
    assert.equal(done, false);
    for (const key of started.slice(2)) finish.get(key)?.();
    await all;
    assert.equal(done, true);
  } finally {
    PERSISTED_STORES.forEach(({ store }, i) => {
      store.restore = originals[i];
    });
  }
});

/** Runs `body` with every store's restore replaced by one that notes the store's key. */
async function withNotedRestores(body: (started: string[]) => Promise<void>): Promise<void> {
  const started: string[] = [];
  const originals = PERSISTED_STORES.map(({ store }) => store.restore);
  PERSISTED_STORES.forEach(({ key, store }) => {
    store.restore = async () => void started.push(key);
  });
  try {
    await body(started);
  } finally {
    PERSISTED_STORES.forEach(({ store }, i) => {
      store.restore = originals[i];
    });
  }
}

test('reads the entry started early are waited for, not started again', () =>
  withNotedRestores(async (started) => {
    startBootRestore();
    startBootRestore();
    assert.deepEqual(started, ['theme-preference', 'locale-preference']);
    await rehydratePreferences();
    assert.deepEqual(
      started,
      PERSISTED_STORES.map((s) => s.key),
    );
    // Handed over once: a later restore (a test, a reload of the stores) reads again.
    started.length = 0;
    await rehydratePreferences();
    assert.equal(started.length, PERSISTED_STORES.length);
  }));

test("the first screen's restore and the later one together restore every store once, boot stores first", () =>
  withNotedRestores(async (started) => {
    await restoreFirstScreenStores();
    assert.deepEqual(started.slice(0, 2), ['theme-preference', 'locale-preference']);
    assert.deepEqual(started.slice(2).sort(), [
      'access-config',
      'catalog-last-visit',
      'training-progress',
      'user-books',
    ]);
    await restoreRemainingStores();
    assert.deepEqual([...started].sort(), PERSISTED_STORES.map((s) => s.key).sort());
    // the later ones in the list's order
    const later = started.slice(6);
    assert.deepEqual(
      later,
      PERSISTED_STORES.map((s) => s.key).filter((k) => later.includes(k)),
    );
  }));
