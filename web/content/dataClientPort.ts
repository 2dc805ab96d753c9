// The registry, the opening collection and the comment overlays reach the
// data client through this one seam, so their tests can hand them a fake that
// answers from memory (or fails as the origin would).
import type { Cuc } from '../xiangqi/cuc';
import { InvalidItemError, checkItemIdentity, checkItemShape } from './itemShape';

export interface BookDataClient {
  loadEncryptedCuc(path: string, version?: number): Promise<unknown>;
  peekEncryptedCuc(path: string, version?: number): unknown;
  /** Fetches, deciphers and decodes one data file as text. */
  loadEncryptedText(path: string, version?: number): Promise<string>;
  itemEncPath(bookKey: string, id: number): string;
  xqipuEncPath(slug: string, session: number, id: number): string;
  commentOverlayEncPath(bookKey: string, locale: string): string;
}

let client: BookDataClient | null = null;

export function setBookDataClient(next: BookDataClient | null): void {
  client = next;
}

export function bookDataClient(): BookDataClient {
  if (!client) throw new Error('Book data client is not set up');
  return client;
}

/** A failure whose HTTP status is 404: the file does not exist on the origin. */
export function isMissingFileError(e: unknown): boolean {
  return (
    typeof e === 'object' &&
    e !== null &&
    (e as { name?: unknown }).name === 'DataFetchError' &&
    (e as { status?: unknown }).status === 404
  );
}

// Each record is checked once: the data client keeps the parsed object for
// the page's life, and screens peek at it on every render.
const checked = new WeakMap<object, Cuc | InvalidItemError>();

/** The record as a book item, or the reason it is not one (thrown). */
function checkedItem(value: unknown): Cuc {
  if (typeof value !== 'object' || value === null) return checkItemShape(value);
  let verdict = checked.get(value);
  if (!verdict) {
    try {
      verdict = checkItemShape(value);
    } catch (e) {
      if (!(e instanceof InvalidItemError)) throw e;
      verdict = e;
    }
    checked.set(value, verdict);
  }
  if (verdict instanceof InvalidItemError) throw verdict;
  return verdict;
}

/** What the caller asked for: a record that names another item or book is refused. */
export type ExpectedItem = { id: number; bookKey?: string };

function item(value: unknown, expected: ExpectedItem | undefined): Cuc {
  const cuc = checkedItem(value);
  if (expected) checkItemIdentity(cuc, expected);
  return cuc;
}

/**
 * Loads an item record; a missing file gives null, every other failure is
 * passed on. A record that is not a sound book item (its shape, its size, its
 * start position, or another item's id) fails with `InvalidItemError`.
 */
export async function loadCucOrNull(
  path: string,
  version: number | undefined,
  expected?: ExpectedItem,
): Promise<Cuc | null> {
  let value: unknown;
  try {
    value = await bookDataClient().loadEncryptedCuc(path, version);
  } catch (e) {
    if (isMissingFileError(e)) return null;
    throw e;
  }
  return item(value, expected);
}

/** The item when it is in memory and sound; null otherwise (a load then says why). */
export function peekCuc(path: string, version: number | undefined, expected?: ExpectedItem): Cuc | null {
  if (!client) return null;
  const value = client.peekEncryptedCuc(path, version);
  if (value === undefined || value === null) return null;
  try {
    return item(value, expected);
  } catch {
    return null;
  }
}
