// The opening-book collection: the openings tab, an opening's lines
// (sessions) and a line's games twelve to a chapter. Each list marks and
// scrolls to where the user was last.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { FlatList, Pressable, StyleSheet, View } from 'react-native';
import { Stack, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { Fonts, Spacing, ThemedText, WoodScreen, ms, useTheme, useThemeMode } from '../platform/themeKit';
import { stackOptions } from '../platform/navigation';
import { libraryAccent } from '../content/libraryAccent';
import { scrollWithRetry } from '../platform/scrollRetry';
import { useXqipuSessionOverlay } from '../content/useOverlays';
import { useXqipuVisitStore, xqipuSessionVisitKey } from '../content/xqipuVisitStore';
import {
  getXqipuBookSessions,
  getXqipuOpening,
  getXqipuOpenings,
  getXqipuSessionIndex,
  xqipuCatalogHref,
  xqipuCatalogItemTitle,
  xqipuChapterCount,
  xqipuChapterItemIds,
  xqipuIndexInGroup,
  xqipuItemHref,
  xqipuSessionsHref,
} from '../content/xqipuData';
import {
  scrollOffsetAt35,
  xqipuItemTitle,
  xqipuOpeningTitle,
  xqipuRowInChapter,
  xqipuStartChapter,
} from '../content/xqipuScreens';
import { DIM_BADGE, OPENING_STRIPE } from '../platform/colors';

const STRIPE = OPENING_STRIPE;

function useAccent() {
  return libraryAccent('qzg', useThemeMode());
}

/** Scrolls a list of fixed-height rows once, putting the row at 35 % of the view. */
function useScrollOnce(
  list: React.RefObject<FlatList<unknown> | null>,
  index: number | null,
  rowHeight: number,
  headerHeight = 0,
) {
  const done = useRef(false);
  const [viewHeight, setViewHeight] = useState(0);
  useEffect(() => {
    if (done.current || index === null || index < 0 || viewHeight <= 0) return;
    done.current = true;
    const go = () =>
      list.current?.scrollToOffset({
        offset: scrollOffsetAt35(index, rowHeight, viewHeight, headerHeight),
        animated: false,
      });
    return scrollWithRetry(go);
  }, [list, index, rowHeight, viewHeight, headerHeight]);
  return (e: { nativeEvent: { layout: { height: number } } }) => setViewHeight(e.nativeEvent.layout.height);
}

function Row({
  height,
  selected,
  onPress,
  testID,
  children,
}: {
  height: number;
  selected: boolean;
  onPress: () => void;
  testID: string;
  children: ReactNode;
}) {
  const theme = useTheme();
  const accent = useAccent();
  return (
    <Pressable
      accessibilityRole="link"
      aria-current={selected ? 'location' : undefined}
      onPress={onPress}
      testID={testID}
      style={({ pressed }) => [
        styles.row,
        { height: height - Spacing.two, marginBottom: Spacing.two },
        selected
          ? { backgroundColor: accent + '22', borderColor: accent, borderWidth: 1.5 }
          : {
              backgroundColor: theme.backgroundElement,
              borderColor: theme.backgroundSelected,
              borderWidth: StyleSheet.hairlineWidth,
            },
        { opacity: pressed ? 0.8 : 1 },
      ]}
    >
      <View style={[styles.stripe, { width: selected ? 5 : 4, backgroundColor: selected ? accent : STRIPE }]} />
      {children}
    </Pressable>
  );
}

const OPENING_ROW = 84;

export function XqipuOpeningsScreen() {
  const { t } = useTranslation();
  const router = useRouter();
  const accent = useAccent();
  const openings = getXqipuOpenings().openings;
  const ready = useXqipuVisitStore((s) => s._hasHydrated);
  const last = useXqipuVisitStore((s) => s.lastOpeningSlug);
  const setLastOpening = useXqipuVisitStore((s) => s.setLastOpening);
  const list = useRef<FlatList<unknown>>(null);
  const onLayout = useScrollOnce(list, ready && last ? openings.findIndex((o) => o.slug === last) : null, OPENING_ROW);
  return (
    <WoodScreen testID="aso.screen.xqipu">
      <View style={styles.header}>
        <ThemedText style={styles.title}>{t('xqipu.title')}</ThemedText>
        <ThemedText themeColor="textSecondary">{t('xqipu.subtitle')}</ThemedText>
      </View>
      <FlatList
        ref={list as never}
        data={openings}
        onLayout={onLayout}
        keyExtractor={(o) => o.slug}
        getItemLayout={(_d, index) => ({ length: OPENING_ROW, offset: OPENING_ROW * index, index })}
        contentContainerStyle={styles.list}
        renderItem={({ item: o }) => (
          <Row
            height={OPENING_ROW}
            selected={o.slug === last}
            testID={`xqipu.opening.${o.slug}`}
            onPress={() => {
              setLastOpening(o.slug);
              router.push(xqipuSessionsHref(o.slug) as never);
            }}
          >
            <View style={styles.texts}>
              <ThemedText style={[styles.rowTitle, o.slug === last && { color: accent }]} numberOfLines={1}>
                {xqipuOpeningTitle(o.slug, o.title, t)}
              </ThemedText>
              <ThemedText type="small" themeColor="textSecondary">
                {`${t('xqipu.sessions', { count: o.sessionCount })} · ${t('xqipu.games', { count: o.totalGames })}`}
              </ThemedText>
            </View>
            <ThemedText themeColor="textSecondary">›</ThemedText>
          </Row>
        )}
      />
    </WoodScreen>
  );
}

export function XqipuNotFound() {
  const { t } = useTranslation();
  return (
    <View style={[styles.fill, styles.center]} testID="xqipu.notFound">
      <Stack.Screen options={stackOptions({ title: t('xqipu.notFound') }) as never} />
      <ThemedText>{t('xqipu.notFound')}</ThemedText>
    </View>
  );
}

const SESSION_ROW = 72;
const SESSION_HEADER = 96;

export function XqipuSessionsScreen({ slug }: { slug: string }) {
  const { t } = useTranslation();
  const router = useRouter();
  const opening = getXqipuOpening(slug);
  const book = getXqipuBookSessions(slug);
  const overlay = useXqipuSessionOverlay();
  const ready = useXqipuVisitStore((s) => s._hasHydrated);
  const last = useXqipuVisitStore((s) => s.lastSessionByOpening[slug]);
  const setLastSession = useXqipuVisitStore((s) => s.setLastSession);
  const list = useRef<FlatList<unknown>>(null);
  const sessions = book?.sessions ?? [];
  const onLayout = useScrollOnce(
    list,
    ready && last !== undefined ? sessions.findIndex((s) => s.session === last) : null,
    SESSION_ROW,
    SESSION_HEADER,
  );
  if (!opening || !book || sessions.length === 0) return <XqipuNotFound />;
  const title = xqipuOpeningTitle(slug, opening.title, t);
  return (
    <View style={styles.fill} testID="aso.screen.xqipu-sessions">
      <Stack.Screen options={stackOptions({ title }) as never} />
      <FlatList
        ref={list as never}
        data={sessions}
        onLayout={onLayout}
        keyExtractor={(s) => String(s.session)}
        getItemLayout={(_d, index) => ({ length: SESSION_ROW, offset: SESSION_HEADER + SESSION_ROW * index, index })}
        contentContainerStyle={styles.list}
        ListHeaderComponent={
          <View style={{ height: SESSION_HEADER, justifyContent: 'center' }}>
            <ThemedText style={styles.title}>{title}</ThemedText>
            <ThemedText type="small" themeColor="textSecondary">
              {[
                t('xqipu.sessions', { count: book.sessionCount }),
                t('xqipu.chapters', { count: book.totalChapters }),
                t('xqipu.games', { count: book.totalGames }),
              ].join(' · ')}
            </ThemedText>
          </View>
        }
        renderItem={({ item: s }) => (
          <Row
            height={SESSION_ROW}
            selected={s.session === last}
            testID={`xqipu.session.${s.session}`}
            onPress={() => {
              setLastSession(slug, s.session);
              router.push(xqipuCatalogHref(slug, s.session) as never);
            }}
          >
            <ThemedText style={styles.mono}>{String(s.session).padStart(2, '0')}</ThemedText>
            <View style={styles.texts}>
              <ThemedText numberOfLines={1}>{overlay.sessionTitle(slug, s.session, s.title)}</ThemedText>
              <ThemedText type="small" themeColor="textSecondary">
                {t('xqipu.sessionMeta', { chapters: s.totalChapters, games: s.totalGames })}
              </ThemedText>
            </View>
            <ThemedText themeColor="textSecondary">›</ThemedText>
          </Row>
        )}
      />
    </View>
  );
}

const GAME_ROW = 64;

export function XqipuSessionScreen({ slug, session }: { slug: string; session: number }) {
  const { t } = useTranslation();
  const router = useRouter();
  const accent = useAccent();
  const index = Number.isFinite(session) ? getXqipuSessionIndex(slug, session) : null;
  const overlay = useXqipuSessionOverlay();
  const ready = useXqipuVisitStore((s) => s._hasHydrated);
  const lastId = useXqipuVisitStore((s) => s.lastBySession[xqipuSessionVisitKey(slug, session)]?.itemId);
  const setLastVisit = useXqipuVisitStore((s) => s.setLastVisit);
  const total = index?.totalItems ?? 0;
  const chapters = xqipuChapterCount(total);
  const [chapter, setChapter] = useState(1);
  const chose = useRef(false);
  useEffect(() => {
    if (chose.current || !ready) return;
    chose.current = true;
    const start = xqipuStartChapter(total, lastId);
    if (start > 1) setChapter(start);
  }, [ready, total, lastId]);
  const ids = useMemo(() => xqipuChapterItemIds(chapter, total), [chapter, total]);
  const list = useRef<FlatList<unknown>>(null);
  const lastHere = lastId !== undefined && ids.includes(lastId);
  const onLayout = useScrollOnce(list, ready && lastHere ? xqipuRowInChapter(lastId!) : null, GAME_ROW);
  if (!index || chapters === 0) return <XqipuNotFound />;
  const title = overlay.sessionTitle(slug, session, index.title);
  return (
    <View style={styles.fill} testID="aso.screen.xqipu-session">
      <Stack.Screen options={stackOptions({ title, subtitle: t('xqipu.games', { count: total }) }) as never} />
      <FlatList
        key={chapter}
        ref={list as never}
        data={ids}
        onLayout={onLayout}
        keyExtractor={(id) => String(id)}
        getItemLayout={(_d, i) => ({ length: GAME_ROW, offset: GAME_ROW * i, index: i })}
        contentContainerStyle={styles.list}
        renderItem={({ item: id }) => (
          <Row
            height={GAME_ROW}
            selected={id === lastId}
            testID={`xqipu.game.${id}`}
            onPress={() => {
              setLastVisit(slug, session, id);
              router.push(xqipuItemHref(slug, session, id) as never);
            }}
          >
            <View style={[styles.badge, { backgroundColor: id === lastId ? accent : DIM_BADGE }]}>
              <ThemedText type="small">{xqipuIndexInGroup(id)}</ThemedText>
            </View>
            <ThemedText style={styles.texts}>{xqipuItemTitle(xqipuCatalogItemTitle(id), t)}</ThemedText>
            <ThemedText themeColor="textSecondary">›</ThemedText>
          </Row>
        )}
      />
      <View style={styles.pager}>
        <PagerButton
          label={t('xqipu.prevChapter')}
          text="‹"
          disabled={chapter <= 1}
          onPress={() => setChapter((c) => c - 1)}
          testID="xqipu.prevChapter"
        />
        <ThemedText testID="xqipu.pageOf">{t('xqipu.pageOf', { current: chapter, total: chapters })}</ThemedText>
        <PagerButton
          label={t('xqipu.nextChapter')}
          text="›"
          disabled={chapter >= chapters}
          onPress={() => setChapter((c) => c + 1)}
          testID="xqipu.nextChapter"
        />
      </View>
    </View>
  );
}

function PagerButton({
  label,
  text,
  disabled,
  onPress,
  testID,
}: {
  label: string;
  text: string;
  disabled: boolean;
  onPress: () => void;
  testID: string;
}) {
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      disabled={disabled}
      onPress={onPress}
      testID={testID}
      style={[styles.pagerButton, { opacity: disabled ? 0.35 : 1 }]}
    >
      <ThemedText style={styles.pagerText}>{text}</ThemedText>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  center: { alignItems: 'center', justifyContent: 'center' },
  header: {
    paddingHorizontal: Spacing.three,
    paddingTop: Spacing.three,
    gap: Spacing.one,
    width: '100%',
    maxWidth: 760,
    alignSelf: 'center',
  },
  title: { fontFamily: Fonts.serif, fontSize: ms(24), fontWeight: 700 },
  list: { padding: Spacing.three, width: '100%', maxWidth: 760, alignSelf: 'center' },
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.three,
    borderRadius: 12,
    overflow: 'hidden',
    paddingRight: Spacing.three,
  },
  stripe: { alignSelf: 'stretch' },
  texts: { flex: 1, gap: 2 },
  rowTitle: { fontFamily: Fonts.serif, fontSize: ms(17), fontWeight: 700 },
  mono: { fontFamily: Fonts.mono, fontSize: ms(16) },
  badge: { width: 30, height: 30, borderRadius: 15, alignItems: 'center', justifyContent: 'center' },
  pager: {
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'center',
    gap: Spacing.four,
    paddingVertical: Spacing.two,
  },
  pagerButton: { width: 44, height: 40, alignItems: 'center', justifyContent: 'center' },
  pagerText: { fontSize: ms(24) },
});
