// The registry, the opening collection and the comment overlays reach the
// data client through this one seam, so their tests can hand them a fake that
// answers from memory (or fails as the origin would).
import type { Cuc } from '../xiangqi/cuc';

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

/** Loads an item record; a missing file gives null, every other failure is passed on. */
export async function loadCucOrNull(path: string, version: number | undefined): Promise<Cuc | null> {
  try {
    return (await bookDataClient().loadEncryptedCuc(path, version)) as Cuc;
  } catch (e) {
    if (isMissingFileError(e)) return null;
    throw e;
  }
}

export function peekCuc(path: string, version: number | undefined): Cuc | null {
  if (!client) return null;
  return (client.peekEncryptedCuc(path, version) as Cuc | undefined) ?? null;
}
