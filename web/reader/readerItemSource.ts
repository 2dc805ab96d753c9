// Where the reader gets its items: book items from the registry and opening
// games from the collection, both over the data client. A record that is not
// shaped like a book item is refused here as a load error, so the reader
// never walks a record it cannot read.
import type { Cuc } from '../xiangqi/cuc';
import { getCachedItem, loadItem } from '../content/bookRegistry';
import { getCachedXqipuItem, loadXqipuItem } from '../content/xqipuData';

export type ReaderItemSource = {
  load: (bookKey: string, id: number) => Promise<Cuc | null>;
  cached: (bookKey: string, id: number) => Cuc | null;
};

export function isReadableCuc(value: unknown): value is Cuc {
  if (!value || typeof value !== 'object') return false;
  const v = value as Partial<Cuc>;
  const line = (l: unknown) => !!l && typeof l === 'object' && Array.isArray((l as { moves?: unknown }).moves);
  const rounds = v.cuoc;
  const roundsOk = rounds === undefined || (Array.isArray(rounds) && rounds.every((r) => line(r?.mainline)));
  return typeof v.id === 'number' && typeof v.initialFen === 'string' && line(v.mainline) && roundsOk;
}

async function readable(loading: Promise<unknown>): Promise<Cuc | null> {
  const item = await loading;
  if (item !== null && !isReadableCuc(item)) throw new Error('Unreadable book item');
  return item as Cuc | null;
}

function readableCached(peek: () => unknown): Cuc | null {
  try {
    const item = peek();
    return item && isReadableCuc(item) ? item : null;
  } catch {
    // no data client yet: nothing is in memory
    return null;
  }
}

const registrySource: ReaderItemSource = {
  load: (bookKey, id) => readable(loadItem(bookKey, id)),
  cached: (bookKey, id) => readableCached(() => getCachedItem(bookKey, id)),
};

export function readerItemSource(): ReaderItemSource {
  return registrySource;
}

/** An opening game: its opening's slug, the session number and the game's id. */
export type XqipuGameSource = {
  load: (slug: string, session: number, id: number) => Promise<Cuc | null>;
  cached: (slug: string, session: number, id: number) => Cuc | null;
};

const xqipuSource: XqipuGameSource = {
  load: (slug, session, id) => readable(loadXqipuItem(slug, session, id)),
  cached: (slug, session, id) => readableCached(() => getCachedXqipuItem(slug, session, id)),
};

export function xqipuGameSource(): XqipuGameSource {
  return xqipuSource;
}
