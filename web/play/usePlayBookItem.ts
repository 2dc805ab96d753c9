// The book item whose start position "/play" plays: loaded through the
// registry, its neighbours loaded ahead so that paging is instant.
import { useEffect, useMemo, useState } from 'react';
import type { Cuc } from '../xiangqi/cuc';
import { adjacentItems, loadItem } from '../content/bookRegistry';

export type PlayBookItem =
  | { status: 'none' }
  | { status: 'loading' }
  | { status: 'found'; cuc: Cuc; id: number }
  | { status: 'missing' }
  | { status: 'failed' };

export function usePlayBookItem(bookKey: string | null, id: number | null) {
  const [held, setHeld] = useState<{ key: string; item: PlayBookItem } | null>(null);
  const request = bookKey !== null && id !== null ? `${bookKey}#${id}` : null;
  const neighbours = useMemo(
    () => (bookKey !== null && id !== null ? adjacentItems(bookKey, id) : { prevId: null, nextId: null }),
    [bookKey, id],
  );

  useEffect(() => {
    if (bookKey === null || id === null || request === null) return;
    let current = true;
    loadItem(bookKey, id).then(
      (cuc) => current && setHeld({ key: request, item: cuc ? { status: 'found', cuc, id } : { status: 'missing' } }),
      () => current && setHeld({ key: request, item: { status: 'failed' } }),
    );
    // Only to fill the data client's memory; a failure here is the neighbour's own business later.
    for (const n of [neighbours.prevId, neighbours.nextId]) if (n !== null) loadItem(bookKey, n).catch(() => {});
    return () => {
      current = false;
    };
  }, [bookKey, id, request, neighbours]);

  const item: PlayBookItem =
    request === null ? { status: 'none' } : held && held.key === request ? held.item : { status: 'loading' };
  return { item, neighbours };
}
