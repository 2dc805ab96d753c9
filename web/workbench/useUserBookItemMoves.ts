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
  // Paging within a part finds the moves already read: shown at once, with no loading step between items.
  // Looked up once per item, so the moves (and the reader's record made from them) keep their identity.
  const atHand = useMemo(() => (item ? useUserBooksStore.movesAtHand(item) : undefined), [item]);
  useEffect(() => {
    if (!item || atHand) return;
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
  }, [item, atHand]);
  const moves = atHand ?? (item && loaded?.item === item ? loaded.moves : undefined);
  const full = useMemo(() => (item && moves ? withMoves(item, moves) : undefined), [item, moves]);
  return { item: full, loading: !!item && !moves };
}
