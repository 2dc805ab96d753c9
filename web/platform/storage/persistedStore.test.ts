import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createStateStorage,
  isQuotaExceededError,
  pendingHostWriteKey,
  persistedStore,
  raceTimeout,
  StorageQuotaError,
  unreadableKey,
  wrapStoredText,
  type FallbackStore,
  type KvClient,
  type RestoredFlag,
} from './persistedStore';
import { useUnreadableRecords } from './unreadableRecords';

class MemoryFallback implements FallbackStore {
  map = new Map<string, string>();
  quota = Infinity;
  getString(key: string) {
    return this.map.get(key);
  }
  set(key: string, value: string) {
    if (value.length > this.quota) {
      const e = new Error('Setting the value exceeded the quota.');
      e.name = 'QuotaExceededError';
      throw e;
    }
    this.map.set(key, value);
  }
  remove(key: string) {
    return this.map.delete(key);
  }
}

type HostMode = 'ok' | 'fail' | 'hang';
class FakeHost implements KvClient {
  files = new Map<string, string>();
  mode: HostMode = 'ok';
  failWrites = false;
  /** Keys whose file is not UTF-8: the host moves it aside and answers its error. */
  damaged = new Set<string>();
  calls: string[] = [];
  private gate<T>(value: () => T, write = false): Promise<T> {
    if (this.mode === 'hang') return new Promise<T>(() => {});
    if (this.mode === 'fail' || (write && this.failWrites)) return Promise.reject('kv: io error');
    return Promise.resolve(value());
  }
  desktopKvGet(key: string) {
    this.calls.push(`get ${key}`);
    if (this.damaged.delete(key)) return Promise.reject('stream did not contain valid UTF-8');
    return this.gate(() => this.files.get(key) ?? null);
  }
  desktopKvSet(key: string, value: string) {
    this.calls.push(`set ${key}`);
    return this.gate(() => void this.files.set(key, value), true);
  }
  desktopKvRemove(key: string) {
    this.calls.push(`remove ${key}`);
    return this.gate(() => void this.files.delete(key), true);
  }
}

function setup(desktop = true) {
  const host = new FakeHost();
  const local = new MemoryFallback();
  const storage = createStateStorage({ kv: host, fallback: () => local, isDesktop: () => desktop });
  return { host, local, storage };
}

test('bare older texts are wrapped only under their own keys', () => {
  const cases: [string, string, string][] = [
    ['theme-preference', 'dark', '{"state":{"preference":"dark"},"version":0}'],
    ['theme-preference', 'system', '{"state":{"preference":"system"},"version":0}'],
    ['locale-preference', 'en', '{"state":{"preference":"en"},"version":0}'],
    ['locale-preference', 'zh', 'zh'],
    ['locale-preference', 'dark', 'dark'],
    ['board-skin-preference', 'dark', 'dark'],
    ['theme-preference', '{"x":1}', '{"x":1}'],
    ['theme-preference', '', ''],
  ];
  for (const [key, text, expected] of cases) assert.equal(wrapStoredText(key, text), expected, `${key}=${text}`);
});

test('reading in the desktop web view', async (t) => {
  await t.test('the host text wins, the empty text included', async () => {
    const { host, local, storage } = setup();
    host.files.set('bookmarks', '');
    local.set('bookmarks', '{"state":{},"version":0}');
    assert.equal(await storage.getItem('bookmarks'), '');
    host.files.set('theme-preference', 'light');
    assert.equal(await storage.getItem('theme-preference'), '{"state":{"preference":"light"},"version":0}');
  });
  await t.test('a fallback entry is copied to the host and stays in place', async () => {
    const { host, local, storage } = setup();
    local.set('play-history', '{"state":{"games":[]},"version":0}');
    assert.equal(await storage.getItem('play-history'), '{"state":{"games":[]},"version":0}');
    assert.equal(host.files.get('play-history'), '{"state":{"games":[]},"version":0}');
    assert.equal(local.getString('play-history'), '{"state":{"games":[]},"version":0}');
  });
  await t.test('nothing anywhere gives null', async () => {
    const { storage } = setup();
    assert.equal(await storage.getItem('onboarding'), null);
  });
  await t.test('a failing host reads the fallback', async () => {
    const { host, local, storage } = setup();
    host.mode = 'fail';
    local.set('theme-preference', 'dark');
    assert.equal(await storage.getItem('theme-preference'), '{"state":{"preference":"dark"},"version":0}');
  });
  await t.test('a host that never answers falls back after the time limit when one is given', async () => {
    const { host, local, storage } = setup();
    host.mode = 'hang';
    local.set('locale-preference', 'en');
    assert.equal(
      await storage.getItem('locale-preference', { hostTimeoutMs: 5 }),
      '{"state":{"preference":"en"},"version":0}',
    );
  });
});

test('writing', async (t) => {
  await t.test('outside the desktop web view only the fallback is written', async () => {
    const { host, local, storage } = setup(false);
    await storage.setItem('bookmarks', 'a');
    assert.equal(local.getString('bookmarks'), 'a');
    assert.deepEqual(host.calls, []);
    assert.equal(await storage.getItem('bookmarks'), 'a');
  });
  await t.test('a failed host write stays in the fallback and wins until a host write succeeds', async () => {
    const { host, local, storage } = setup();
    host.files.set('bookmarks', 'old');
    host.failWrites = true;
    await storage.setItem('bookmarks', 'new');
    assert.equal(host.files.get('bookmarks'), 'old');
    assert.equal(local.getString('bookmarks'), 'new');
    // next start, host still refusing writes: the newer fallback text is read
    assert.equal(await storage.getItem('bookmarks'), 'new');
    assert.equal(local.getString(pendingHostWriteKey('bookmarks')), '1');
    // host healthy again: the read brings it up to date and clears the mark
    host.failWrites = false;
    assert.equal(await storage.getItem('bookmarks'), 'new');
    assert.equal(host.files.get('bookmarks'), 'new');
    assert.equal(local.getString(pendingHostWriteKey('bookmarks')), undefined);
    // from now on the host text wins again
    host.files.set('bookmarks', 'newer');
    assert.equal(await storage.getItem('bookmarks'), 'newer');
  });
  await t.test('a successful host write clears an older pending mark', async () => {
    const { host, local, storage } = setup();
    host.failWrites = true;
    await storage.setItem('bookmarks', 'one');
    host.failWrites = false;
    await storage.setItem('bookmarks', 'two');
    assert.equal(local.getString(pendingHostWriteKey('bookmarks')), undefined);
    assert.equal(await storage.getItem('bookmarks'), 'two');
  });
  await t.test('a full fallback store rejects with StorageQuotaError', async () => {
    const { local, storage } = setup(false);
    local.quota = 3;
    await assert.rejects(storage.setItem('user-books', 'too long'), (e: unknown) => {
      assert.ok(e instanceof StorageQuotaError);
      assert.equal((e as Error).name, 'StorageQuotaError');
      assert.equal((e as Error).message, 'storage quota exceeded');
      return true;
    });
  });
  await t.test('remove falls back to the fallback store when the host fails', async () => {
    const { host, local, storage } = setup();
    host.mode = 'fail';
    local.set('bookmarks', 'x');
    await storage.removeItem('bookmarks');
    assert.equal(local.getString('bookmarks'), undefined);
  });
});

test('isQuotaExceededError', () => {
  const named = new Error('x');
  named.name = 'QuotaExceededError';
  const coded = Object.assign(new Error('x'), { code: 22 });
  const cases: [unknown, boolean][] = [
    [new StorageQuotaError(), true],
    [named, true],
    [coded, true],
    [new Error('STORAGE QUOTA REACHED'), true],
    [new Error('disk is full'), false],
    [null, false],
    ['quota', false],
  ];
  for (const [error, expected] of cases) assert.equal(isQuotaExceededError(error), expected, String(error));
});

test('raceTimeout', async () => {
  // Timers far apart, so a loaded machine cannot swap their order.
  const late = (ms: number) => new Promise((resolve) => setTimeout(() => resolve('value'), ms));
  await assert.rejects(raceTimeout(late(500), 5, 'too slow'), { message: 'too slow' });
  assert.equal(await raceTimeout(late(5), 500, 'too slow'), 'value');
  await assert.rejects(raceTimeout(Promise.reject(new Error('own')), 50, 'too slow'), { message: 'own' });
});

type Prefs = RestoredFlag & { mode: string; count: number; set: (mode: string) => void };

function prefsStore(
  storage: ReturnType<typeof setup>['storage'],
  extra: { version?: number; migrate?: (s: unknown, v: number) => Partial<Prefs>; bootCritical?: boolean } = {},
) {
  return persistedStore<Prefs>(
    {
      name: 'theme-preference',
      version: extra.version,
      migrate: extra.migrate as never,
      partialize: (s) => ({ mode: s.mode, count: s.count }),
      storage,
      bootCritical: extra.bootCritical ? { hostReadTimeoutMs: 5 } : undefined,
    },
    (set) => ({ mode: 'system', count: 0, _hasHydrated: false, set: (mode) => set({ mode }) }),
  );
}

const flush = () => new Promise((r) => setTimeout(r, 0));

test('restoring a store', async (t) => {
  await t.test('first run: defaults, restored flag set, nothing written', async () => {
    const { host, storage } = setup();
    const store = prefsStore(storage);
    await store.restore();
    assert.equal(store.getState()._hasHydrated, true);
    assert.equal(store.getState().mode, 'system');
    assert.deepEqual(
      host.calls.filter((c) => c.startsWith('set')),
      [],
    );
  });
  await t.test('a stored record is merged shallowly and not written back', async () => {
    const { host, storage } = setup();
    host.files.set('theme-preference', '{"state":{"mode":"dark"},"version":0}');
    const store = prefsStore(storage);
    await store.restore();
    assert.equal(store.getState().mode, 'dark');
    assert.equal(store.getState().count, 0);
    assert.deepEqual(
      host.calls.filter((c) => c.startsWith('set')),
      [],
    );
  });
  await t.test('changes after the restore write the whole record', async () => {
    const { host, storage } = setup();
    const store = prefsStore(storage, { version: 2 });
    await store.restore();
    store.getState().set('light');
    await flush();
    assert.equal(host.files.get('theme-preference'), '{"state":{"mode":"light","count":0},"version":2}');
  });
  await t.test('another version runs the migration and writes the result back', async () => {
    const { host, storage } = setup();
    host.files.set('theme-preference', '{"state":{"mode":"dark"},"version":1}');
    const seen: [unknown, number][] = [];
    const store = prefsStore(storage, {
      version: 2,
      migrate: (s, v) => {
        seen.push([s, v]);
        return { mode: 'light', count: 7 };
      },
    });
    await store.restore();
    assert.deepEqual(seen, [[{ mode: 'dark' }, 1]]);
    assert.equal(store.getState().count, 7);
    assert.equal(host.files.get('theme-preference'), '{"state":{"mode":"light","count":7},"version":2}');
  });
  await t.test('another version without a migration keeps the defaults and writes nothing', async () => {
    const { host, storage } = setup();
    host.files.set('theme-preference', '{"state":{"mode":"dark"},"version":5}');
    const store = prefsStore(storage, { version: 2 });
    const error = console.error;
    console.error = () => {};
    try {
      await store.restore();
    } finally {
      console.error = error;
    }
    assert.equal(store.getState().mode, 'system');
    assert.equal(host.files.get('theme-preference'), '{"state":{"mode":"dark"},"version":5}');
  });
  await t.test('a change made before the restore does not overwrite the stored record', async () => {
    const { host, storage } = setup();
    host.files.set('theme-preference', '{"state":{"mode":"dark","count":3},"version":0}');
    const store = prefsStore(storage);
    store.setState({ count: 9 });
    await flush();
    assert.equal(host.files.get('theme-preference'), '{"state":{"mode":"dark","count":3},"version":0}');
    await store.restore();
    assert.equal(store.getState().mode, 'dark');
    // the held write lands after the restore, carrying the restored record
    assert.equal(host.files.get('theme-preference'), '{"state":{"mode":"dark","count":3},"version":0}');
  });
  await t.test('an early change survives when nothing was stored', async () => {
    const { host, storage } = setup();
    const store = prefsStore(storage);
    store.getState().set('dark');
    await store.restore();
    assert.equal(store.getState().mode, 'dark');
    assert.equal(host.files.get('theme-preference'), '{"state":{"mode":"dark","count":0},"version":0}');
  });
});

test('an unreadable record', async (t) => {
  await t.test('is kept aside; an ordinary store stays unrestored with its defaults', async () => {
    const { host, storage } = setup();
    host.files.set('theme-preference', 'not json');
    const store = prefsStore(storage);
    await store.restore();
    assert.equal(store.getState()._hasHydrated, false);
    assert.equal(host.files.get(unreadableKey('theme-preference')), 'not json');
    store.getState().set('light');
    await flush();
    assert.equal(host.files.get('theme-preference'), '{"state":{"mode":"light","count":0},"version":0}');
    assert.equal(host.files.get(unreadableKey('theme-preference')), 'not json');
  });
  await t.test('counts as restored with defaults for a store the boot waits on', async () => {
    const { host, storage } = setup();
    host.files.set('theme-preference', '{broken');
    const store = prefsStore(storage, { bootCritical: true });
    await store.restore();
    assert.equal(store.getState()._hasHydrated, true);
    assert.equal(store.getState().mode, 'system');
  });
  await t.test('a host that never answers does not keep a boot store unrestored', async () => {
    const { host, storage } = setup();
    host.mode = 'hang';
    const store = prefsStore(storage, { bootCritical: true });
    await store.restore();
    assert.equal(store.getState()._hasHydrated, true);
  });
});

test('a stored text that cannot be read is copied aside before any write, and the person is told', async (t) => {
  const noticesAfter = async (run: () => Promise<void>) => {
    useUnreadableRecords.getState().dismiss();
    await run();
    return useUnreadableRecords.getState().records;
  };
  const unreadable: [string, string][] = [
    ['truncated', '{"state":{"mode":"dark","count":3'],
    ['not JSON', 'not json'],
    ['a list', '[1,2]'],
    ['null', 'null'],
    ['a state that is not an object', '{"state":"garbage","version":0}'],
    ['no state', '{"version":0}'],
    ['a list as state', '{"state":[],"version":0}'],
  ];
  for (const [what, text] of unreadable) {
    await t.test(what, async () => {
      const { host, storage } = setup();
      host.files.set('theme-preference', text);
      const store = prefsStore(storage);
      const notices = await noticesAfter(() => store.restore());
      assert.deepEqual(notices, [{ key: 'theme-preference', kept: true }]);
      assert.equal(store.getState().mode, 'system');
      assert.equal(host.files.get('theme-preference.unreadable'), text);
      store.getState().set('light');
      await flush();
      assert.equal(host.files.get('theme-preference.unreadable'), text, 'the copy outlives the next write');
    });
  }

  await t.test(
    'a later damaged text never replaces an earlier copy; the same text is neither copied nor told twice',
    async () => {
      const { host, storage } = setup();
      host.files.set('theme-preference', 'first damage');
      await prefsStore(storage).restore();
      host.files.set('theme-preference', 'second damage');
      assert.equal((await noticesAfter(() => prefsStore(storage).restore())).length, 1);
      assert.equal(host.files.get('theme-preference.unreadable'), 'first damage');
      assert.equal(host.files.get('theme-preference.unreadable-2'), 'second damage');
      // The next start, before anything was written: already kept, already told.
      assert.deepEqual(await noticesAfter(() => prefsStore(storage).restore()), []);
      assert.equal(host.files.get('theme-preference.unreadable-3'), undefined);
    },
  );

  await t.test('when no copy can be made the text stays and this session never writes over it', async () => {
    const { host, local, storage } = setup();
    host.files.set('theme-preference', '{"state":{"mode":"dark"');
    host.failWrites = true;
    local.quota = 0;
    const store = prefsStore(storage);
    assert.deepEqual(await noticesAfter(() => store.restore()), [{ key: 'theme-preference', kept: false }]);
    host.failWrites = false;
    local.quota = Infinity;
    store.getState().set('light');
    await flush();
    assert.equal(host.files.get('theme-preference'), '{"state":{"mode":"dark"');
    assert.equal(local.getString('theme-preference'), undefined);
  });

  await t.test('a copy the host set aside for its bytes is passed over, not overwritten', async () => {
    const { host, storage } = setup();
    host.files.set('theme-preference', '{"state":');
    host.files.set('theme-preference.unreadable', 'bytes the host kept');
    host.damaged.add('theme-preference.unreadable');
    const store = prefsStore(storage);
    assert.deepEqual(await noticesAfter(() => store.restore()), [{ key: 'theme-preference', kept: true }]);
    assert.equal(host.files.get('theme-preference.unreadable'), 'bytes the host kept');
    assert.equal(host.files.get('theme-preference.unreadable-2'), '{"state":');
  });

  await t.test("a file the host set aside for its bytes is not replaced by the fallback's older text", async () => {
    const { host, local, storage } = setup();
    host.damaged.add('theme-preference');
    local.set('theme-preference', '{"state":{"mode":"dark","count":1},"version":0}');
    const store = prefsStore(storage);
    assert.deepEqual(await noticesAfter(() => store.restore()), [{ key: 'theme-preference', kept: true }]);
    assert.equal(store.getState().mode, 'system');
  });
});
