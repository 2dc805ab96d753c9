// "/xqipu/[bookSlug]/[session]/[id]": one game of an opening-book session in
// the reader, without the study controls (so auto-play is offered and there
// is no solving), with paging to the session's neighbouring games.
import { useCallback, useEffect, useMemo } from 'react';
import { useLocalSearchParams, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { isMissingFileError } from '../content/dataClientPort';
import { XqipuNotFound } from './OpeningScreens';
import { useXqipuVisitStore } from '../content/xqipuVisitStore';
import {
  getXqipuSessionIndex,
  xqipuAdjacentAvailable,
  xqipuCatalogItemTitle,
  xqipuChapterOfId,
  xqipuChapterTitleRaw,
  xqipuHasCatalogId,
  xqipuRecordKey,
} from '../content/xqipuData';
import { xqipuChapterTitle, xqipuItemTitle } from '../content/xqipuScreens';
import { CucViewer } from './CucViewer';
import { ItemLoadStates, isOfflineError } from './ItemLoadStates';
import { useAsyncCuc } from './useAsyncCuc';
import { isInvalidItemError } from '../content/itemShape';
import { xqipuGameSource } from './readerItemSource';

const NUMBER = /^\d+$/;

export function XqipuGameRoute() {
  const params = useLocalSearchParams<{ bookSlug?: string; session?: string; id?: string }>();
  const slug = params.bookSlug ? String(params.bookSlug) : '';
  const valid = slug !== '' && NUMBER.test(String(params.session)) && NUMBER.test(String(params.id));
  if (!valid) return <XqipuNotFound />;
  return <XqipuGame slug={slug} session={Number(params.session)} id={Number(params.id)} />;
}

function XqipuGame({ slug, session, id }: { slug: string; session: number; id: number }) {
  const { t } = useTranslation();
  const router = useRouter();
  const source = xqipuGameSource();
  const setLastVisit = useXqipuVisitStore((s) => s.setLastVisit);

  const neighbours = useMemo(() => xqipuAdjacentAvailable(slug, session, id), [slug, session, id]);
  useEffect(() => {
    // Only to have the neighbours in memory when the user pages; their failures show when opened.
    for (const n of [neighbours.prevId, neighbours.nextId])
      if (n !== null) source.load(slug, session, n).catch(() => {});
  }, [slug, session, neighbours, source]);

  const [state, retry] = useAsyncCuc(
    id,
    () => source.load(slug, session, id),
    [slug, session, id, source],
    () => source.cached(slug, session, id),
    { notFound: isMissingFileError, offline: isOfflineError, damaged: isInvalidItemError },
  );
  const ready = state.kind === 'ready' || state.kind === 'revalidating';
  const shownId = ready ? state.itemId : id;

  useEffect(() => {
    if (state.kind === 'ready') setLastVisit(slug, session, id);
  }, [state.kind, slug, session, id, setLastVisit]);

  const goTo = useCallback(
    (target: number) => {
      setLastVisit(slug, session, target);
      router.setParams({ id: String(target) });
    },
    [slug, session, router, setLastVisit],
  );

  const index = getXqipuSessionIndex(slug, session);
  const inCatalog = !!index && xqipuHasCatalogId(index.totalItems, shownId);
  const item = ready ? state.item : null;
  const title = xqipuItemTitle(inCatalog ? xqipuCatalogItemTitle(shownId) : item?.title || `Bài ${shownId}`, t);
  const subtitle = xqipuChapterTitle(
    inCatalog ? xqipuChapterTitleRaw(xqipuChapterOfId(shownId)) : item?.chapterTitle,
    t,
  );

  if (!ready) {
    return (
      <ItemLoadStates
        state={state}
        title={title}
        subtitle={subtitle}
        missingTitle={title}
        missing={t('xqipu.loadFailed')}
        onRetry={retry}
      />
    );
  }
  return (
    <CucViewer
      cuc={state.item}
      title={title}
      subtitle={subtitle}
      recordKey={xqipuRecordKey(slug, session, shownId)}
      onPrev={neighbours.prevId !== null ? () => goTo(neighbours.prevId!) : null}
      onNext={neighbours.nextId !== null ? () => goTo(neighbours.nextId!) : null}
      showStudyControls={false}
    />
  );
}
