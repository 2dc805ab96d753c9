// The storage behind every persisted page store.
//
// In the desktop web view each store's record goes to the host's key-value
// files; the web view's own local storage (through MMKV's web build) is the
// fallback when the host cannot be reached, and the only storage in a plain
// browser. Records are JSON texts shaped {"state": …, "version": n}.
import { persist, type PersistOptions, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { create, type StateCreator, type StoreApi, type UseBoundStore, type Mutate } from 'zustand';
import { isDesktopShell } from '../host/hostBridge';
import {
  HOST_INVALID_UTF8,
  MAX_UNREADABLE_COPIES,
  UnreadableRecordError,
  isStoredRecordShape,
  reportUnreadableRecord,
  unreadableCopyKey,
} from './unreadableRecords';

export type PersistedStoreRecord<S = unknown> = { state: S; version: number };

/** The id of the fallback store; its local-storage items are named `cor-ves-sa\<key>`. */
export const FALLBACK_STORAGE_ID = 'cor-ves-sa';

/** The part of the MMKV interface the fallback store needs. */
export type FallbackStore = {
  getString(key: string): string | undefined;
  getAllKeys?(): string[];
  set(key: string, value: string): void;
  remove(key: string): unknown;
};

export type KvClient = {
  desktopKvGet(key: string): Promise<string | null>;
  desktopKvList?(prefix: string): Promise<string[]>;
  desktopKvSet(key: string, value: string): Promise<void>;
  desktopKvRemove(key: string): Promise<void>;
};

export type StateStorage = {
  getItem(key: string, options?: { hostTimeoutMs?: number }): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
  /** The stored keys that begin with `prefix`; null where the storage cannot list them. */
  listKeys?(prefix: string): Promise<string[] | null>;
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
        const read = kv.desktopKvGet(key).catch((error: unknown) => {
          // The host moved a damaged file aside before answering so: the key is
          // unreadable, not unreachable, and the fallback's older text must not
          // stand in for it.
          if (failureText(error).startsWith(HOST_INVALID_UTF8)) throw new UnreadableRecordError(key, true);
          throw error;
        });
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
      } catch (error) {
        if (error instanceof UnreadableRecordError) throw error;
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

  async function listKeys(prefix: string): Promise<string[] | null> {
    if (isDesktop()) {
      if (!kv.desktopKvList) return null;
      try {
        return await kv.desktopKvList(prefix);
      } catch {
        return null;
      }
    }
    const store = fallback();
    if (!store?.getAllKeys) return null;
    return store
      .getAllKeys()
      .filter((k) => k.startsWith(prefix))
      .sort();
  }

  return { getItem, setItem, removeItem, listKeys };
}

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message : '';
}

// The host client is loaded on first use: it needs the bridge, which only the
// desktop web view has.
const lazyKv: KvClient = {
  desktopKvGet: (key) => loadKv().then((kv) => kv.desktopKvGet(key)),
  desktopKvSet: (key, value) => loadKv().then((kv) => kv.desktopKvSet(key, value)),
  desktopKvRemove: (key) => loadKv().then((kv) => kv.desktopKvRemove(key)),
  desktopKvList: (prefix) => loadKv().then((kv) => kv.desktopKvList?.(prefix) ?? []),
};
let kvModule: Promise<KvClient> | undefined;
function loadKv(): Promise<KvClient> {
  kvModule ??= Promise.resolve().then(() => require('../host/kv') as KvClient);
  return kvModule;
}

/** The adapter given to every persisted store. */
export const mmkvStateStorage: StateStorage = createStateStorage({
  kv: lazyKv,
  fallback: getStorage,
  isDesktop: isDesktopShell,
});

// ---------------------------------------------------------------------------
// Persisted stores

export type RestoredFlag = { _hasHydrated: boolean };

type PersistMutators = [['zustand/persist', unknown]];
export type PersistedStore<S> = UseBoundStore<Mutate<StoreApi<S>, PersistMutators>> & {
  /** Reads the stored record once and merges it in; never rejects. */
  restore: () => Promise<void>;
  /** Resolves once the first restore has finished, whether it read a record or not. */
  whenRestored: () => Promise<void>;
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

/** Key under which an unreadable stored text is first kept; later ones get "-2", "-3", … */
export function unreadableKey(key: string): string {
  return unreadableCopyKey(key, 1);
}

/**
 * Keeps `text` under the first free copy key of `key`. "same": an earlier
 * copy already holds exactly this text (the person was told then); "made": a
 * new copy; "failed": no copy could be made.
 */
export async function keepUnreadableCopy(
  adapter: StateStorage,
  key: string,
  text: string,
): Promise<'same' | 'made' | 'failed'> {
  try {
    for (let n = 1; n <= MAX_UNREADABLE_COPIES; n++) {
      const copyKey = unreadableCopyKey(key, n);
      let existing: string | null;
      try {
        existing = await adapter.getItem(copyKey);
      } catch (error) {
        // A copy the host set aside for its bytes: taken, try the next name.
        if (error instanceof UnreadableRecordError) continue;
        throw error;
      }
      if (existing === text) return 'same';
      if (existing !== null) continue;
      await adapter.setItem(copyKey, text);
      return 'made';
    }
  } catch {
    // no copy: the caller leaves the original where it is
  }
  return 'failed';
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
  // Set when the stored text could not be read nor copied aside: this session
  // never writes the key, so the text stays for a later version to read.
  let writesBlocked = false;

  const storage: PersistStorage<Partial<S>> = {
    async getItem(name) {
      let text: string | null;
      try {
        text = await adapter.getItem(
          name,
          options.bootCritical ? { hostTimeoutMs: options.bootCritical.hostReadTimeoutMs } : undefined,
        );
      } catch (error) {
        // The host set a damaged file aside before saying so.
        if (error instanceof UnreadableRecordError) reportUnreadableRecord({ key: name, kept: true });
        throw error;
      }
      if (text === null) return null;
      let value: unknown;
      try {
        value = JSON.parse(text);
      } catch {
        value = undefined;
      }
      if (isStoredRecordShape(value)) return value as StorageValue<Partial<S>>;
      // Truncated, invalid or wrongly shaped: copy it aside before any write
      // of this key may replace it, and tell the person (once per text).
      const kept = await keepUnreadableCopy(adapter, name, text);
      if (kept === 'failed') writesBlocked = true;
      if (kept !== 'same') reportUnreadableRecord({ key: name, kept: kept === 'made' });
      throw new UnreadableRecordError(name, kept !== 'failed');
    },
    async setItem(name, value) {
      if (quiet || writesBlocked) return;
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

  let markRestored = () => {};
  const restoredOnce = new Promise<void>((resolve) => {
    markRestored = resolve;
  });

  async function restore(): Promise<void> {
    try {
      await useStore.persist.rehydrate();
    } catch {
      // rehydrate reports failures through the callback; nothing escapes
    }
    restoreFinished = true;
    markRestored();
    lastWritten = options.partialize(useStore.getState());
    if (heldWrite && !writesBlocked) {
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
    whenRestored: () => restoredOnce,
    storeKey: key,
    storeVersion: options.version ?? 0,
  }) as PersistedStore<S>;
}
