// The stores the boot gate waits for, theme and language, and the early start
// of their restore: the page's entry starts reading their records before the
// framework's code has loaded, so the host's answers are in by the first render.
import type { PersistedStore, RestoredFlag } from '../platform/storage/persistedStore';
import { markBoot } from '../platform/bootMarks';
import { useThemeStore } from '../platform/themePreferenceStore';
import { useLocaleStore } from '../platform/localeStore';

export type StoreEntry = {
  key: string;
  version: number;
  store: PersistedStore<RestoredFlag>;
  /** The boot gate waits for it: restored before the others start. */
  boot?: true;
};

export const BOOT_STORES = [
  { key: 'theme-preference', version: 0, store: useThemeStore, boot: true },
  { key: 'locale-preference', version: 2, store: useLocaleStore, boot: true },
] as unknown as readonly StoreEntry[];

/** Restores the given stores together; settles when all have, whatever their outcome. */
export function restoreAll(stores: readonly { restore: () => Promise<void> }[]): Promise<unknown> {
  return Promise.allSettled(stores.map((store) => store.restore()));
}

let started: Promise<unknown> | null = null;

/**
 * Starts restoring the boot stores now; a second call while that one is not
 * yet handed over does nothing. (The entry's call comes long before the boot
 * gate's start-up restore: the stores' code is in a chunk the page loads with
 * the entry.)
 */
export function startBootRestore(): void {
  started ??= restoreAll(BOOT_STORES.map((s) => s.store));
}

/** The restore startBootRestore began, handed over once; null when none was started. */
export function takeBootRestore(): Promise<unknown> | null {
  const restore = started;
  started = null;
  return restore;
}

/**
 * Restores theme and language, or waits for the restore the entry started
 * (startBootRestore); resolves when both have finished, whatever the outcome.
 */
export async function restoreBootStores(): Promise<void> {
  markBoot('restore start');
  await (takeBootRestore() ?? restoreAll(BOOT_STORES.map((s) => s.store)));
  markBoot('theme and language read');
}
