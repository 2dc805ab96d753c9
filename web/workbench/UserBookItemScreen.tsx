// "/user-book/[id]/[itemId]": a personal-book item in the book reader, with
// paging to its neighbours in the same chapter.
import { useCallback, useMemo } from 'react';
import { useFocusEffect, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { CucViewer } from '../reader/CucViewer';
import { convertUserBookItem } from './userBookCuc';
import {
  adjacentUserBookItemIds,
  chapterPathLabel,
  userBookById,
  userBookItemById,
  userBookRecordKey,
} from './userBooks';
import { useUserBooksStore } from './userBooksStore';
import { UserBookMessage } from './UserBookCatalogScreen';
import { useUserBookItemWithMoves } from './useUserBookItemMoves';

export function UserBookItemScreen({ bookId, itemId }: { bookId: string; itemId: string }) {
  const { t } = useTranslation();
  const router = useRouter();
  const restored = useUserBooksStore((s) => s._hasHydrated);
  const book = useUserBooksStore((s) => userBookById(s.books, bookId));
  const items = useUserBooksStore((s) => s.items);
  const setLastItem = useUserBooksStore((s) => s.setLastItem);
  const found = userBookItemById(items, itemId);
  const item = found && found.bookId === bookId ? found : undefined;
  const { item: withMoves, loading } = useUserBookItemWithMoves(item);
  // Converted only when shown; the same item keeps its record while the store changes elsewhere.
  const converted = useMemo(() => (withMoves ? convertUserBookItem(withMoves) : null), [withMoves]);
  const cuc = converted?.cuc ?? null;
  const neighbours = useMemo(() => (item ? adjacentUserBookItemIds(items, item) : {}), [items, item]);

  useFocusEffect(
    useCallback(() => {
      if (item) setLastItem(bookId, item.id);
    }, [bookId, item, setLastItem]),
  );

  const goTo = useCallback((target: string) => router.setParams({ itemId: target }), [router]);

  if (!restored || loading) return <UserBookMessage title={t('library.myBooksTitle')} />;
  if (!book || !item || !cuc) {
    return (
      <UserBookMessage title={t('library.myBooksTitle')} text={t('userBook.notFound')} testID="userBook.notFound" />
    );
  }
  const { prevId, nextId } = neighbours;
  return (
    <CucViewer
      cuc={cuc}
      title={item.title}
      subtitle={[
        item.chapterPath?.length ? chapterPathLabel(item.chapterPath) : book.title,
        // Branches the stored game holds but the board cannot play are said, not silently renumbered.
        converted?.droppedBranches ? t('userBook.branchesDropped', { count: converted.droppedBranches }) : null,
      ]
        .filter(Boolean)
        .join(' · ')}
      recordKey={userBookRecordKey(item.id)}
      onReviewGame={
        cuc.mainline.moves.length > 0
          ? () => router.push({ pathname: '/game-review', params: { userBookItemId: item.id } } as never)
          : undefined
      }
      onPrev={prevId ? () => goTo(prevId) : null}
      onNext={nextId ? () => goTo(nextId) : null}
    />
  );
}
