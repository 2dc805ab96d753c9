// "/book/[bookKey]": a book's chapters and items with the user's progress
// marks; opens at the last item visited and, the first time, the book's guide.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { FlatList, Pressable, StyleSheet, View, type LayoutChangeEvent } from 'react-native';
import { Stack, useFocusEffect, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { Spacing, ThemedText, useTheme, useThemeMode } from '../platform/themeKit';
import { stackOptions } from '../platform/navigation';
import { trackSelectCatalogItem, trackViewCatalog } from '../platform/analytics';
import { useCatalogVisitStore } from '../content/catalogVisitStore';
import { useTrainingProgressStore } from '../training/trainingProgressStore';
import { trainingNow } from '../training/trainingClock';
import { bookGuideHref, getBookIndex, itemHref } from '../content/bookRegistry';
import { bookTitlePath } from '../content/catalogOverlays';
import { hasBookGuide } from '../content/bookGuides';
import { useCatalogOverlayBooks } from '../content/useOverlays';
import { libraryAccent } from '../content/libraryAccent';
import { scrollWithRetry } from '../platform/scrollRetry';
import { bookAccentKey } from '../content/bookAccent';
import {
  catalogListRows,
  catalogProgress,
  catalogRowLayout,
  catalogSectionRows,
  catalogSections,
  catalogTabs,
  lastVisitTab,
  locateItem,
  progressMark,
  sectionUnitCount,
  type CatalogListRow,
  type CatalogRowItem,
  type CatalogSection,
} from './catalogModel';
import { CatalogGroupRow, CatalogItemRow, LIST_PADDING, ROW_HEIGHTS, catalogRowLook } from './CatalogRows';
import { DUE_ORANGE, GOLD_ACCENT } from '../platform/colors';

const DUE_COLOR = DUE_ORANGE;
/** How far above the remembered item the list stops. */
const VISIT_TOP_GAP = 8;

export type BookCatalogScreenProps = {
  bookKey: string;
  /** Whether the guide was seen; null while that is not known yet. */
  guideSeen: boolean | null;
};

export function BookCatalogScreen({ bookKey, guideSeen }: BookCatalogScreenProps) {
  const { t } = useTranslation();
  const router = useRouter();
  const index = useMemo(() => getBookIndex(bookKey), [bookKey]);
  const groupBooks = useMemo(
    () => [bookKey, ...index.groups.map((g) => g.bookKey).filter((k): k is string => !!k)],
    [bookKey, index],
  );
  const { textFor, locale } = useCatalogOverlayBooks(groupBooks);
  const sections = useMemo(
    () => catalogSections(bookKey, index, textFor, locale, t),
    [bookKey, index, textFor, locale, t],
  );
  const tabs = useMemo(() => catalogTabs(bookKey, sections, textFor, t), [bookKey, sections, textFor, t]);
  const title = textFor(bookKey, bookTitlePath(), index.title);
  const guide = hasBookGuide(bookKey);
  const guideHref = bookGuideHref(bookKey);

  const [now, setNow] = useState(trainingNow);
  const guideOpened = useRef(false);
  const latestGuide = useRef(guideSeen);
  latestGuide.current = guideSeen;
  useFocusEffect(
    useCallback(() => {
      trackViewCatalog(bookKey);
      setNow(trainingNow());
    }, [bookKey]),
  );
  // The guide opens itself once per screen, once it is known not to have been seen.
  useEffect(() => {
    if (!guide || guideSeen !== false || guideOpened.current || !guideHref) return;
    guideOpened.current = true;
    router.push(guideHref as never);
  }, [guide, guideSeen, guideHref, router]);

  const visitsReady = useCatalogVisitStore((s) => s._hasHydrated);
  const lastVisit = useCatalogVisitStore((s) => s.lastByCatalog[bookKey]);
  const setLastVisit = useCatalogVisitStore((s) => s.setLastVisit);
  const [tab, setTab] = useState(0);
  const tabChosen = useRef(false);
  useEffect(() => {
    if (tabChosen.current || !visitsReady || tabs.length === 0) return;
    tabChosen.current = true;
    const i = lastVisitTab(tabs, lastVisit);
    if (i > 0) setTab(i);
  }, [visitsReady, tabs, lastVisit]);

  const open = useCallback(
    (item: CatalogRowItem) => {
      setLastVisit(bookKey, { itemBookKey: item.bookKey, itemId: item.id });
      trackSelectCatalogItem({ bookKey: item.bookKey, itemId: item.id });
      router.push(itemHref(item.bookKey, item.id) as never);
    },
    [bookKey, router, setLastVisit],
  );

  const shown = tabs.length ? tabs[Math.min(tab, tabs.length - 1)].sections : sections;
  return (
    <View style={styles.fill} testID="aso.screen.book-catalog">
      <Stack.Screen
        options={
          stackOptions({
            title,
            headerRight: guide
              ? () => (
                  <Pressable
                    accessibilityRole="button"
                    accessibilityLabel={t('bookGuide.banner')}
                    testID="catalog.guide"
                    hitSlop={8}
                    onPress={() => guideHref && router.push(guideHref as never)}
                    style={styles.headerButton}
                  >
                    <Ionicons name="bulb-outline" size={22} color={GOLD_ACCENT} />
                  </Pressable>
                )
              : undefined,
          }) as never
        }
      />
      {tabs.length ? (
        <View style={styles.tabs}>
          {tabs.map((x, i) => (
            <Pressable
              key={x.id}
              accessibilityRole="tab"
              aria-selected={i === tab}
              onPress={() => setTab(i)}
              testID={`catalog.tab.${x.id}`}
              style={styles.tab}
            >
              <ThemedText type={i === tab ? 'smallBold' : 'small'}>{x.title}</ThemedText>
            </Pressable>
          ))}
        </View>
      ) : null}
      <CatalogList
        key={tabs.length ? tabs[Math.min(tab, tabs.length - 1)].id : 'all'}
        catalogKey={bookKey}
        sections={shown}
        now={now}
        lastVisit={visitsReady ? (lastVisit ?? null) : undefined}
        onOpen={open}
      />
    </View>
  );
}

function CatalogList({
  catalogKey,
  sections,
  now,
  lastVisit,
  onOpen,
}: {
  catalogKey: string;
  sections: CatalogSection[];
  now: number;
  /** undefined while the visit store is not restored. */
  lastVisit: { itemBookKey: string; itemId: number } | null | undefined;
  onOpen: (item: CatalogRowItem) => void;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = libraryAccent(bookAccentKey(catalogKey), useThemeMode());
  const look = useMemo(() => catalogRowLook(theme, accent), [theme, accent]);
  const records = useTrainingProgressStore((s) => s.records);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  // Row objects are made once per list: opening a chapter adds its rows and
  // leaves every other row as it was, so the rows on screen do not draw again.
  const sectionRows = useMemo(() => catalogSectionRows(sections), [sections]);
  const rows = useMemo(() => catalogListRows(sections, expanded, sectionRows), [sections, expanded, sectionRows]);
  const progress = useMemo(() => catalogProgress(sections, records, now), [sections, records, now]);
  // Rows have fixed heights, so the list can jump to a chapter or item far down
  // without drawing what lies before it.
  const layout = useMemo(() => catalogRowLayout(rows, ROW_HEIGHTS), [rows]);
  const list = useRef<FlatList<CatalogListRow>>(null);

  // The last visit: its group opened and the list brought to it, once.
  const [scrollTarget, setScrollTarget] = useState<ScrollTarget | null>(null);
  const visitDone = useRef(false);
  useEffect(() => {
    if (visitDone.current || !lastVisit) return;
    const at = locateItem(sections, lastVisit);
    if (!at) return;
    visitDone.current = true;
    if (sections.length > 1) setExpanded((e) => new Set(e).add(sections[at.sectionIndex].key));
    setScrollTarget({ kind: 'item', bookKey: lastVisit!.itemBookKey, id: lastVisit!.itemId });
  }, [lastVisit, sections]);
  const targetOffset = useCallback(
    (target: ScrollTarget) => {
      const i = rows.findIndex((r) =>
        target.kind === 'item'
          ? r.kind === 'item' && r.item.bookKey === target.bookKey && r.item.id === target.id
          : r.kind === 'group' && r.section.key === target.id,
      );
      if (i < 0) return null;
      const gap = target.kind === 'item' ? VISIT_TOP_GAP : 0;
      return Math.max(0, LIST_PADDING + layout.offsets[i] - gap);
    },
    [rows, layout],
  );
  // A chapter the user opens is brought to the top before the frame that
  // first draws it, so its rows are drawn once, in place.
  useLayoutEffect(() => {
    if (scrollTarget?.kind !== 'group' || !listShown(list.current)) return;
    const offset = targetOffset(scrollTarget);
    if (offset === null) return;
    list.current!.scrollToOffset({ offset, animated: false });
    setScrollTarget(null);
  }, [scrollTarget, targetOffset]);
  // The list may be laid out while another screen covers it (the guide opens
  // over a first visit), and a hidden list cannot scroll: the target stays
  // until the list is shown, and each focus or new size tries again.
  const [viewHeight, setViewHeight] = useState(0);
  // biome-ignore lint/correctness/useExhaustiveDependencies: a focus (now) or a new size is a new chance for a scroll that found the list hidden.
  useEffect(() => {
    if (!scrollTarget) return;
    const offset = targetOffset(scrollTarget);
    if (offset === null) return;
    return scrollWithRetry(() => {
      if (!listShown(list.current)) throw new Error('the list is not shown');
      list.current!.scrollToOffset({ offset, animated: false });
      setScrollTarget((current) => (current === scrollTarget ? null : current));
    });
  }, [targetOffset, scrollTarget, now, viewHeight]);

  // The toggle keeps its identity, so headers are not drawn again for a new one.
  const expandedNow = useRef(expanded);
  expandedNow.current = expanded;
  const toggle = useCallback(
    (key: string) => {
      const opening = !expandedNow.current.has(key);
      setExpanded((e) => {
        const next = new Set(e);
        if (next.has(key)) next.delete(key);
        else next.add(key);
        return next;
      });
      if (opening) setScrollTarget({ kind: 'group', bookKey: catalogKey, id: key });
    },
    [catalogKey],
  );

  // Everything a row shows is worked out here, once for the list, and handed
  // down as plain values.
  const noData = t('book.noData');
  const unitCounts = useMemo(() => new Map(sections.map((x) => [x.key, sectionUnitCount(x, t)])), [sections, t]);
  const renderItem = useCallback(
    ({ item: row }: { item: CatalogListRow }) =>
      row.kind === 'group' ? (
        <CatalogGroupRow
          section={row.section}
          expanded={row.expanded}
          detail={
            (row.expanded || !row.section.subtitle ? unitCounts.get(row.section.key) : row.section.subtitle) ?? ''
          }
          look={look}
          onToggle={toggle}
        />
      ) : (
        <CatalogItemRow
          item={row.item}
          last={!!lastVisit && lastVisit.itemBookKey === row.item.bookKey && lastVisit.itemId === row.item.id}
          mark={progressMark(records[`${row.item.bookKey}:${row.item.id}`], now)}
          noData={noData}
          look={look}
          onOpen={onOpen}
        />
      ),
    [unitCounts, look, toggle, lastVisit, records, now, noData, onOpen],
  );
  const getItemLayout = useCallback(
    (_data: unknown, index: number) => ({
      length: layout.lengths[index] ?? 0,
      offset: layout.offsets[index] ?? layout.total,
      index,
    }),
    [layout],
  );
  const onLayout = useCallback((e: LayoutChangeEvent) => setViewHeight(e.nativeEvent.layout.height), []);

  return (
    <View style={styles.fill}>
      {progress.solved > 0 || progress.due > 0 ? (
        <View style={[styles.progress, styles.column]} testID="catalog.progress">
          <ThemedText type="small" themeColor="textSecondary">
            {t('book.progressSolved', { solved: progress.solved, total: progress.total })}
          </ThemedText>
          {progress.due > 0 ? (
            <ThemedText type="small" style={{ color: DUE_COLOR }}>
              {t('book.dueCount', { count: progress.due })}
            </ThemedText>
          ) : null}
        </View>
      ) : null}
      <FlatList
        ref={list}
        style={styles.fill}
        data={rows}
        keyExtractor={rowKey}
        getItemLayout={getItemLayout}
        initialNumToRender={16}
        maxToRenderPerBatch={12}
        windowSize={7}
        contentContainerStyle={LIST_STYLE}
        testID="catalog.list"
        onLayout={onLayout}
        renderItem={renderItem}
      />
    </View>
  );
}

const rowKey = (row: CatalogListRow) => row.key;

type ScrollTarget = { kind: 'item' | 'group'; bookKey: string; id: number | string };

function listShown(list: FlatList<CatalogListRow> | null): boolean {
  const node = list?.getScrollableNode?.() as { clientHeight?: number } | null | undefined;
  return !!list && node?.clientHeight !== 0;
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  headerButton: { paddingHorizontal: Spacing.two },
  tabs: { flexDirection: 'row', gap: Spacing.two, paddingHorizontal: Spacing.three, paddingTop: Spacing.two },
  tab: { paddingVertical: Spacing.one, paddingHorizontal: Spacing.two },
  column: { width: '100%', maxWidth: 760, alignSelf: 'center' },
  list: { padding: LIST_PADDING },
  progress: { flexDirection: 'row', gap: Spacing.three, paddingHorizontal: LIST_PADDING, paddingTop: Spacing.two },
});
const LIST_STYLE = [styles.list, styles.column];
