// The storage behind every persisted page store.
//
// In the desktop web view each store's record goes to the host's key-value
// files; the web view's own local storage (through MMKV's web build) is the
// fallback when the host cannot be reached, and the only storage in a plain
// browser. Records are JSON texts shaped {"state": …, "version": n}.
import { persist, type PersistOptions, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { create, type StateCreator, type StoreApi, type UseBoundStore, type Mutate } from 'zustand';

export type PersistedStoreRecord<S = unknown> = { state: S; version: number };

/** The id of the fallback store; its local-storage items are named `cor-ves-sa\<key>`. */
export const FALLBACK_STORAGE_ID = 'cor-ves-sa';

/** The part of the MMKV interface the fallback store needs. */
export type FallbackStore = {
  getString(key: string): string | undefined;
  set(key: string, value: string): void;
  remove(key: string): unknown;
};

export type KvClient = {
  desktopKvGet(key: string): Promise<string | null>;
  desktopKvSet(key: string, value: string): Promise<void>;
  desktopKvRemove(key: string): Promise<void>;
};

export type StateStorage = {
  getItem(key: string, options?: { hostTimeoutMs?: number }): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
};

export class StorageQuotaError extends Error {
  constructor() {
    super('storage quota exceeded');
    this.name = 'StorageQuotaError';
  }
}

export function isQuotaExceededError(error: unknown): boolean {
  if (error instanceof StorageQuotaError) return true;
  if (error && typeof error === 'object') {
    const e = error as { name?: unknown; code?: unknown; message?: unknown };
    if (e.name === 'StorageQuotaError' || e.name === 'QuotaExceededError' || e.code === 22) return true;
    if (typeof e.message === 'string' && e.message.toLowerCase().includes('quota')) return true;
  }
  return false;
}

/** True inside the desktop shell's web view, which injects its bridge globals before our scripts. */
export function isDesktopRuntime(): boolean {
  if (typeof window === 'undefined' || window === null) return false;
  const w = window as unknown as Record<string, unknown>;
  return w.__CORVESSA_IPC__ != null || w.__CORVESSA__ != null;
}

/**
 * Settles as `promise` does unless `ms` pass first; then rejects with `message`.
 * The given promise is not cancelled.
 */
export function raceTimeout<T>(promise: Promise<T>, ms: number, message: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(message)), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

let fallbackInstance: FallbackStore | null | undefined;

/** The fallback store over local storage, created on first use; null where there is no window. */
export function getStorage(): FallbackStore | null {
  if (fallbackInstance !== undefined) return fallbackInstance;
  if (typeof window === 'undefined' || typeof window.localStorage === 'undefined') return null;
  try {
    // Loaded lazily so that pure-logic code and tests never pull in the native module.
    const { createMMKV } = require('react-native-mmkv') as typeof import('react-native-mmkv');
    fallbackInstance = createMMKV({ id: FALLBACK_STORAGE_ID }) as unknown as FallbackStore;
  } catch {
    fallbackInstance = null;
  }
  return fallbackInstance;
}

function setStringIn(store: FallbackStore | null, key: string, value: string): void {
  if (!store) return;
  try {
    store.set(key, value);
  } catch (error) {
    if (isQuotaExceededError(error)) throw new StorageQuotaError();
    throw error;
  }
}

export function storageGetString(key: string): string | undefined {
  return getStorage()?.getString(key);
}

export function storageSetString(key: string, value: string): void {
  setStringIn(getStorage(), key, value);
}

export function storageRemove(key: string): void {
  getStorage()?.remove(key);
}

const BARE_VALUES: Record<string, readonly string[]> = {
  'theme-preference': ['light', 'dark', 'system'],
  'locale-preference': ['vi', 'en', 'system'],
};

/** Turns the bare texts that older page versions wrote under two keys into records. */
export function wrapStoredText(key: string, text: string): string {
  if (text.startsWith('{')) return text;
  if (BARE_VALUES[key]?.includes(text)) {
    return JSON.stringify({ state: { preference: text }, version: 0 });
  }
  return text;
}

/**
 * Marks a key whose last host write failed: its fallback text is newer than the
 * host's until a host write succeeds. Lives in the fallback store only.
 */
export function pendingHostWriteKey(key: string): string {
  return `${key}:pending-host-write`;
}

export type StateStorageDeps = {
  kv: KvClient;
  fallback: () => FallbackStore | null;
  isDesktop: () => boolean;
};

export function createStateStorage(deps: StateStorageDeps): StateStorage {
  const { kv, fallback, isDesktop } = deps;

  function fallbackText(key: string): string | null {
    const text = fallback()?.getString(key);
    return text === undefined ? null : text;
  }

  function clearPending(key: string): void {
    try {
      fallback()?.remove(pendingHostWriteKey(key));
    } catch {
      // a stale marker only costs one extra copy at the next start
    }
  }

  async function getItem(key: string, options?: { hostTimeoutMs?: number }): Promise<string | null> {
    if (isDesktop()) {
      try {
        const store = fallback();
        const pending = store?.getString(pendingHostWriteKey(key)) !== undefined;
        const local = fallbackText(key);
        if (pending && local !== null) {
          // The last host write failed, so the fallback holds the newest text:
          // it wins, and we try once more to bring the host up to date.
          try {
            await kv.desktopKvSet(key, local);
            clearPending(key);
          } catch {
            // stays pending
          }
          return wrapStoredText(key, local);
        }
        const read = kv.desktopKvGet(key);
        const hostText =
          options?.hostTimeoutMs != null
            ? await raceTimeout(read, options.hostTimeoutMs, 'kv_get_timeout')
            : await read;
        if (typeof hostText === 'string') return wrapStoredText(key, hostText);
        if (local !== null) {
          await kv.desktopKvSet(key, local);
          return wrapStoredText(key, local);
        }
        return null;
      } catch {
        // fall through to the fallback store
      }
    }
    const local = fallbackText(key);
    return local === null ? null : wrapStoredText(key, local);
  }

  async function setItem(key: string, value: string): Promise<void> {
    if (isDesktop()) {
      try {
        await kv.desktopKvSet(key, value);
        if (fallback()?.getString(pendingHostWriteKey(key)) !== undefined) clearPending(key);
        return;
      } catch {
        // kept in the fallback below, marked so that it wins at the next start
        const store = fallback();
        setStringIn(store, key, value);
        try {
          store?.set(pendingHostWriteKey(key), '1');
        } catch {
          // without the marker the host's older text wins; nothing more we can do
        }
        return;
      }
    }
    setStringIn(fallback(), key, value);
  }

  async function removeItem(key: string): Promise<void> {
    if (isDesktop()) {
      try {
        await kv.desktopKvRemove(key);
        return;
      } catch {
        // fall through
      }
    }
    fallback()?.remove(key);
  }

  return { getItem, setItem, removeItem };
}

// The host client is loaded on first use: it needs the bridge, which only the
// desktop web view has.
const lazyKv: KvClient = {
  desktopKvGet: (key) => loadKv().then((kv) => kv.desktopKvGet(key)),
  desktopKvSet: (key, value) => loadKv().then((kv) => kv.desktopKvSet(key, value)),
  desktopKvRemove: (key) => loadKv().then((kv) => kv.desktopKvRemove(key)),
};
let kvModule: Promise<KvClient> | undefined;
function loadKv(): Promise<KvClient> {
  kvModule ??= Promise.resolve().then(() => require('./kvClient') as KvClient);
  return kvModule;
}

/** The adapter given to every persisted store. */
export const mmkvStateStorage: StateStorage = createStateStorage({
  kv: lazyKv,
  fallback: getStorage,
  isDesktop: isDesktopRuntime,
});

// ---------------------------------------------------------------------------
// Persisted stores

export type RestoredFlag = { _hasHydrated: boolean };

type PersistMutators = [['zustand/persist', unknown]];
export type PersistedStore<S> = UseBoundStore<Mutate<StoreApi<S>, PersistMutators>> & {
  /** Reads the stored record once and merges it in; never rejects. */
  restore: () => Promise<void>;
  storeKey: string;
  storeVersion: number;
};

export type PersistedStoreOptions<S> = {
  name: string;
  version?: number;
  partialize: (state: S) => Partial<S>;
  migrate?: PersistOptions<S, Partial<S>>['migrate'];
  merge?: PersistOptions<S, Partial<S>>['merge'];
  /**
   * True when `next` would store nothing new over `written`, the record last
   * written or restored: the write is skipped. A store whose record is large
   * uses it so that a change to a field kept elsewhere does not rewrite it.
   */
  sameRecord?: (written: Partial<S>, next: Partial<S>) => boolean;
  /** Runs after a successful restore (the locale store applies its language here). */
  onRestored?: (state: S) => void;
  /**
   * For the stores the boot waits on: a restore that fails, or a host read that
   * does not answer within `hostReadTimeoutMs`, counts as restored with defaults.
   */
  bootCritical?: { hostReadTimeoutMs: number };
  /** Storage override for tests. */
  storage?: StateStorage;
};

/** Key under which an unreadable stored text is kept before anything overwrites it. */
export function unreadableKey(key: string): string {
  return `${key}.unreadable`;
}

/**
 * Builds a zustand store persisted through the adapter. Restore is never
 * automatic: `rehydratePreferences` restores every store at start.
 *
 * Writes made before the store's first restore has finished are held back and
 * written once it has finished, so an early change never overwrites a record
 * that has not been read yet.
 */
export function persistedStore<S extends RestoredFlag>(
  options: PersistedStoreOptions<S>,
  creator: StateCreator<S, PersistMutators, []>,
): PersistedStore<S> {
  const adapter = options.storage ?? mmkvStateStorage;
  const key = options.name;
  let restoreFinished = false;
  let heldWrite = false;
  let quiet = false;
  let lastWritten: Partial<S> | undefined;

  const storage: PersistStorage<Partial<S>> = {
    async getItem(name) {
      const text = await adapter.getItem(
        name,
        options.bootCritical ? { hostTimeoutMs: options.bootCritical.hostReadTimeoutMs } : undefined,
      );
      if (text === null) return null;
      try {
        return JSON.parse(text) as StorageValue<Partial<S>>;
      } catch (error) {
        try {
          await adapter.setItem(unreadableKey(name), text);
        } catch {
          // best effort: the original text stays where it is until the next write
        }
        throw error;
      }
    },
    async setItem(name, value) {
      if (quiet) return;
      if (!restoreFinished) {
        heldWrite = true;
        return;
      }
      if (options.sameRecord && lastWritten && options.sameRecord(lastWritten, value.state)) return;
      await adapter.setItem(name, JSON.stringify(value));
      lastWritten = value.state;
    },
    async removeItem(name) {
      await adapter.removeItem(name);
    },
  };

  const persistOptions: PersistOptions<S, Partial<S>> = {
    name: key,
    storage,
    partialize: options.partialize,
    skipHydration: true,
    onRehydrateStorage: () => (state, error) => {
      const ok = !error;
      if (ok || options.bootCritical) {
        quiet = true;
        try {
          useStore.setState({ _hasHydrated: true } as Partial<S>);
        } finally {
          quiet = false;
        }
      }
      if (ok && state) options.onRestored?.(useStore.getState());
    },
  };
  if (options.version !== undefined) persistOptions.version = options.version;
  if (options.migrate) persistOptions.migrate = options.migrate;
  if (options.merge) persistOptions.merge = options.merge;

  const useStore = create<S>()(persist(creator, persistOptions));

  async function restore(): Promise<void> {
    try {
      await useStore.persist.rehydrate();
    } catch {
      // rehydrate reports failures through the callback; nothing escapes
    }
    restoreFinished = true;
    lastWritten = options.partialize(useStore.getState());
    if (heldWrite) {
      heldWrite = false;
      try {
        await adapter.setItem(key, JSON.stringify({ state: lastWritten, version: options.version ?? 0 }));
      } catch {
        // the change stays in memory; the next change writes again
      }
    }
  }

  return Object.assign(useStore, {
    restore,
    storeKey: key,
    storeVersion: options.version ?? 0,
  }) as PersistedStore<S>;
}
