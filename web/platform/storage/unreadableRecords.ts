// Stored records that could not be read at start. Each one is set aside under
// a copy's key before anything may write over it, and the person is told once,
// in their language, by a notice the shell shows; nothing here draws.
import { create } from 'zustand';

/** `kept`: the text is safe under a copy's key; false: it was left in place and the store is not written. */
export type UnreadableRecord = { key: string; kept: boolean };

type UnreadableRecordsState = { records: UnreadableRecord[]; dismiss: () => void };

export const useUnreadableRecords = create<UnreadableRecordsState>()((set) => ({
  records: [],
  dismiss: () => set({ records: [] }),
}));

export function reportUnreadableRecord(record: UnreadableRecord): void {
  const { records } = useUnreadableRecords.getState();
  if (records.some((r) => r.key === record.key)) return;
  useUnreadableRecords.setState({ records: [...records, record] });
}

/** The host's answer for a key file that is not UTF-8; it has moved the file aside before answering. */
export const HOST_INVALID_UTF8 = 'stream did not contain valid UTF-8';

/** A stored text that could not be read; `keptAside` when it is already under a copy's key. */
export class UnreadableRecordError extends Error {
  readonly keptAside: boolean;
  constructor(key: string, keptAside: boolean) {
    super(`unreadable record: ${key}`);
    this.name = 'UnreadableRecordError';
    this.keptAside = keptAside;
  }
}

/** The copy keys of a key, in the order they are taken: "<key>.unreadable", then "-2", "-3", … */
export function unreadableCopyKey(key: string, n: number): string {
  return n <= 1 ? `${key}.unreadable` : `${key}.unreadable-${n}`;
}

/** A key made by `unreadableCopyKey`. */
export function isUnreadableCopyKey(key: string): boolean {
  return /\.unreadable(-\d+)?$/.test(key);
}

/** How many copies of one key are looked through before giving up; far past any real count. */
export const MAX_UNREADABLE_COPIES = 64;

/**
 * A record the adapter can restore: an object whose "state" is an object.
 * Anything else (a list, null, a bare text, a state that is not an object) is
 * unreadable: merging it would replace the store's fields with nonsense.
 */
export function isStoredRecordShape(value: unknown): boolean {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return false;
  const state = (value as { state?: unknown }).state;
  return !!state && typeof state === 'object' && !Array.isArray(state);
}
