// An item of a personal book together with its moves, which the store keeps
// out of its record and reads when the item is opened.
import { useEffect, useMemo, useState } from 'react';
import { withMoves, type UserBookItem, type UserBookMoves } from './userBooks';
import { useUserBooksStore } from './userBooksStore';

/** The item with its moves once they are read (an unreadable part gives none); `loading` until then. */
export function useUserBookItemWithMoves(item: UserBookItem | undefined): {
  item: UserBookItem | undefined;
  loading: boolean;
} {
  const [loaded, setLoaded] = useState<{ item: UserBookItem; moves: UserBookMoves } | null>(null);
  useEffect(() => {
    if (!item) return;
    let live = true;
    useUserBooksStore
      .loadMoves(item)
      .catch(() => ({}))
      .then((moves) => {
        if (live) setLoaded({ item, moves });
      });
    return () => {
      live = false;
    };
  }, [item]);
  const moves = item && loaded?.item === item ? loaded.moves : undefined;
  const full = useMemo(() => (item && moves ? withMoves(item, moves) : undefined), [item, moves]);
  return { item: full, loading: !!item && !moves };
}
