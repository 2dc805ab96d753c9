// "/book/[bookKey]/[id]": loads the item of the address and shows it in the
// reader, with paging to its neighbours in the book's order.
import { useCallback, useEffect, useMemo } from 'react';
import { useLocalSearchParams, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { ThemedText } from '../platform/themeKit';
import { trackViewItem } from '../platform/analytics';
import { formatItemTitle, formatItemUnit } from '../platform/locale';
import type { Cuc } from '../xiangqi/cuc';
import { isMissingFileError } from '../content/dataClientPort';
import { adjacentItems, bookKeyFromPath, itemDisplayFallback, itemHref, itemUnit } from '../content/bookRegistry';
import { localizeItemLocation } from '../content/itemLocationLabels';
import { useCatalogOverlay } from '../content/useOverlays';
import { CucViewer } from './CucViewer';
import { useAsyncCuc } from './useAsyncCuc';
import { useCatalogVisitStore } from '../content/catalogVisitStore';
import { isInvalidItemError } from '../content/itemShape';
import { readerItemSource } from './readerItemSource';
import { CenteredItemScreen, ItemLoadStates, isOfflineError } from './ItemLoadStates';

export type SolveScreenProps = {
  cuc: Cuc;
  title: string;
  subtitle?: string;
  recordKey: string;
  onPrev: (() => void) | null;
  onNext: (() => void) | null;
};

/**
 * The solve mode draws the item with the trainer its route hands in, so the
 * reader does not depend on the training area.
 */
export function BookItemRoute({
  mode,
  solveScreen,
}: {
  mode: 'study' | 'solve';
  solveScreen?: (props: SolveScreenProps) => React.ReactNode;
}) {
  const { t } = useTranslation();
  const router = useRouter();
  const params = useLocalSearchParams<{ bookKey?: string; id?: string }>();
  const bookKey = params.bookKey ? bookKeyFromPath(String(params.bookKey)) : null;
  const id = Number(params.id);
  const source = readerItemSource();
  const setLastVisit = useCatalogVisitStore((s) => s.setLastVisit);
  const catalog = useCatalogOverlay(bookKey);

  const neighbours = useMemo(
    () => (bookKey && Number.isFinite(id) ? adjacentItems(bookKey, id) : { prevId: null, nextId: null }),
    [bookKey, id],
  );
  useEffect(() => {
    if (!bookKey) return;
    // Only to fill the data client's memory, so paging is instant; failures are nobody's business here.
    for (const n of [neighbours.prevId, neighbours.nextId]) if (n !== null) source.load(bookKey, n).catch(() => {});
  }, [bookKey, neighbours, source]);

  const [state, retry] = useAsyncCuc(
    id,
    () => (bookKey && Number.isFinite(id) ? source.load(bookKey, id) : Promise.resolve(null)),
    [bookKey, id, source],
    () => (bookKey && Number.isFinite(id) ? source.cached(bookKey, id) : null),
    { notFound: isMissingFileError, offline: isOfflineError, damaged: isInvalidItemError },
  );
  const ready = state.kind === 'ready' || state.kind === 'revalidating';
  const shownId = ready ? state.itemId : id;

  useEffect(() => {
    if (state.kind !== 'ready' || !bookKey) return;
    setLastVisit(bookKey, { itemBookKey: bookKey, itemId: id });
    trackViewItem({ bookKey, itemId: id, mode });
    // Once per book, id and mode; a revalidation ending in ready counts as a new view.
  }, [state.kind, bookKey, id, mode, setLastVisit]);

  const goTo = useCallback(
    (target: number) => {
      if (!bookKey) return;
      setLastVisit(bookKey, { itemBookKey: bookKey, itemId: target });
      router.setParams({ id: String(target) });
    },
    [bookKey, router, setLastVisit],
  );

  if (!bookKey) {
    return (
      <CenteredItemScreen title={t('book.notFound')}>
        <ThemedText>{t('book.notFoundBook')}</ThemedText>
      </CenteredItemScreen>
    );
  }
  const unit = itemUnit(bookKey);
  const fallback = itemDisplayFallback(bookKey, shownId);
  // The header speaks the interface's language, as the catalogue does: the book's overlay first, then the
  // built-in title (or a Chinese one in Chinese), then the numbered unit.
  const location = localizeItemLocation(bookKey, shownId, catalog.overlay, null, catalog.locale, t);
  const title = location?.itemTitle ?? formatItemTitle(unit, fallback.index, t);
  const subtitle = location?.chapterTitle;

  if (!ready) {
    return (
      <ItemLoadStates
        state={state}
        title={title}
        subtitle={subtitle}
        missingTitle={t('book.notFound')}
        missing={t('book.notFoundItem', { unit: formatItemUnit(unit, t, true), id })}
        onRetry={retry}
      />
    );
  }
  const item: Cuc = state.item;
  const recordKey = `${bookKey}:${shownId}`;
  const onPrev = neighbours.prevId !== null ? () => goTo(neighbours.prevId!) : null;
  const onNext = neighbours.nextId !== null ? () => goTo(neighbours.nextId!) : null;
  if (mode === 'solve' && solveScreen)
    return <>{solveScreen({ cuc: item, title, subtitle, recordKey, onPrev, onNext })}</>;
  return (
    <CucViewer
      cuc={item}
      bookKey={bookKey}
      title={title}
      subtitle={subtitle}
      recordKey={recordKey}
      onSolve={() => router.push(itemHref(bookKey, shownId, true) as never)}
      onPrev={onPrev}
      onNext={onNext}
    />
  );
}
