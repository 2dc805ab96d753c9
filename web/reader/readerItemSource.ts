// Where the reader gets book items: the registry over the data client. An item
// that is not shaped like a book item is refused here as a load error, so the
// reader never walks a record it cannot read.
import type { Cuc } from '../xiangqi/cuc';
import { getCachedItem, loadItem } from '../books/bookRegistry';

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

const registrySource: ReaderItemSource = {
  load: async (bookKey, id) => {
    const item = await loadItem(bookKey, id);
    if (item !== null && !isReadableCuc(item)) throw new Error('Unreadable book item');
    return item;
  },
  cached: (bookKey, id) => {
    try {
      const item = getCachedItem(bookKey, id);
      return item && isReadableCuc(item) ? item : null;
    } catch {
      // no data client yet: nothing is in memory
      return null;
    }
  },
};

export function readerItemSource(): ReaderItemSource {
  return registrySource;
}
