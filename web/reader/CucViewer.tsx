// The book reader: one item on the board with its controls, keys and branch
// arrows, the branch tree beside or under it, the comment card, narration and
// auto-play. Wide windows show the tree in a side column; narrow ones switch
// between the board and the tree by tabs.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { ScrollView, StyleSheet, View, useWindowDimensions, type LayoutChangeEvent } from 'react-native';
import { Stack, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { ASO, Spacing, ThemedText, usePlayAccent, useTheme } from '../platform/themeKit';
import { stackOptions } from '../platform/navigation';
import { TourHelpButton } from '../platform/FeatureTour';
import { useLocalePreference } from '../platform/localeStore';
import { parseProgressKey, trackEngineFromItem } from '../platform/analytics';
import { EMPTY_CHOICE_ARROWS, XiangqiBoard } from '../board/XiangqiBoard';
import { useBoardMarks, useBoardSketches } from '../board/useBoardSketches';
import {
  NARROW_BOARD_INSET,
  WIDE_VIEWER_CONTROLS_HEIGHT,
  WIDE_VIEWER_PAGER_HEIGHT,
  cucViewerBoardSize,
  innerBoardSlot,
  isWideViewerLayout,
} from '../board/boardSizing';
import type { Cuc } from '../xiangqi/cuc';
import { forkReturnTarget, type ChoiceArrow, type StackFrame } from '../xiangqi/lineTree';
import { formatChoiceArrowLabel } from '../board/choiceLabels';
import { choiceArrowColor } from '../platform/colors';
import { isKhaiCuocBook, supportsCommentTts } from '../content/libraryCatalog';
import { useCucViewer } from './useCucViewer';
import { buildPlayParamsFromState, canGoNext, isAtBranchEnd, playStateFromView, positionKey } from './readerModel';
import { branchProgressKey, choiceTargetFrames, framesKey } from './studyKeys';
import { useStudyProgressStore } from './studyProgressStore';
import { useCommentOverlayStore } from './commentOverlayStore';
import { floatingCommentForStack, originalFloatingCommentForStack } from './moveComments';
import { tryResolveStack } from '../xiangqi/lineTree';
import { CucControls } from './CucControls';
import { readerControls, type ReaderControlState } from './readerControls';
import { MoveList } from './MoveList';
import { FloatingMoveComment } from './FloatingMoveComment';
import { CucSettingsButton, CucSettingsModal } from './CucSettings';
import { BookmarkButton } from './BookmarkButton';
import { ItemPagerBar, ItemSwitchBody, useItemPagerSwitch } from '../platform/ItemPager';
import { TabBar, TabView, type TabBarProps } from './TabView';
import { useCommentTts } from './useCommentTts';
import { useBookAutoPlay } from './useBookAutoPlay';
import { bookAutoPlayChoiceKey, bookAutoPlayKnownKeysFromPosition, bookAutoPlayStackVisitKeys } from './autoPlay';
import { AUTO_PLAY_RETURN_TTS_TEXT, playUiTts } from './narrationService';
import { useCommentOverlay } from '../content/useOverlays';
import { localizeCuc } from '../content/commentOverlays';
import { isFormFieldTarget, readerKeyAction } from './readerKeys';

export type CucViewerProps = {
  cuc: Cuc;
  bookKey?: string;
  title: string;
  subtitle?: string;
  recordKey?: string;
  onSolve?: () => void;
  /** Opens the engine's review of the item's game (personal-book games have one). */
  onReviewGame?: () => void;
  onPrev?: (() => void) | null;
  onNext?: (() => void) | null;
  showStudyControls?: boolean;
};

const TAB_BAR_HEIGHT = 32;
const HEADER_FALLBACK = 56;
/** Tab memory lives while the page runs, per record key. */
const tabMemory = new Map<string, number>();

export function CucViewer({
  cuc,
  bookKey,
  title,
  subtitle,
  recordKey,
  onSolve,
  onReviewGame,
  onPrev,
  onNext,
  showStudyControls = true,
}: CucViewerProps) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const router = useRouter();
  const { width, height } = useWindowDimensions();
  const { resolvedLocale: locale } = useLocalePreference();
  const { overlay } = useCommentOverlay(bookKey);
  // Stepping, arrows, the tree and the card read the translated copy; narration
  // reads the record's own text. Items without a book (personal books) have no
  // overlay, so in Vietnamese and English their own comments are not shown:
  // they are mostly Chinese, and prose is shown only where a translation exists.
  const item = useMemo(() => localizeCuc(cuc, locale, bookKey ? overlay : null), [cuc, bookKey, locale, overlay]);
  const v = useCucViewer(item);
  const showComments = useCommentOverlayStore((s) => s.showComments);
  const markStudied = useStudyProgressStore((s) => s.markStudied);
  const clearStudied = useStudyProgressStore((s) => s.clearStudied);

  // ---- auto-play state
  const autoPlayAvailable = (!!bookKey && isKhaiCuocBook(bookKey)) || !showStudyControls;
  const [running, setRunning] = useState(false);
  const [returning, setReturning] = useState(false);
  const stopAutoPlay = useCallback(() => setRunning(false), []);
  const lastItemId = useRef(cuc.id);
  if (lastItemId.current !== cuc.id) {
    lastItemId.current = cuc.id;
    if (running) setRunning(false);
  }
  useEffect(() => {
    if (!running && returning) setReturning(false);
  }, [running, returning]);
  useEffect(() => {
    if (!autoPlayAvailable && running) setRunning(false);
  }, [autoPlayAvailable, running]);

  // ---- study progress: a line read to its end is marked studied
  const branchKey = recordKey ? branchProgressKey(recordKey, v.cuocIdx, v.stack) : null;
  useEffect(() => {
    if (!branchKey) return;
    if (v.maxStep > 0 && isAtBranchEnd(item, v.cuocIdx, v.stack, v.step)) markStudied(branchKey);
  }, [branchKey, item, v.cuocIdx, v.stack, v.step, v.maxStep, markStudied]);
  const branchStudied = useStudyProgressStore((s) => !!branchKey && branchKey in s.studied);
  // The map is read only while arrows are offered, so marks made elsewhere do not redraw the board.
  const studiedWhileChoosing = useStudyProgressStore((s) => (v.showBranchPicker ? s.studied : null));

  // ---- comments and narration
  const sideFilter = v.showBranchPicker ? null : v.lastHalfSide;
  const shownText = floatingCommentForStack(v.resolved, v.step, sideFilter);
  const narratedText = useMemo(() => {
    if (!shownText) return null;
    const original = tryResolveStack(cuc, v.cuocIdx, v.shownStack);
    return originalFloatingCommentForStack(original, v.resolved, v.step, sideFilter);
  }, [shownText, cuc, v.cuocIdx, v.shownStack, v.resolved, v.step, sideFilter]);
  const stackKey = framesKey(v.stack);
  const tts = useCommentTts({
    bookKey,
    itemId: cuc.id,
    locale,
    originalText: narratedText,
    stackKey,
    step: v.step,
    enabled: !!shownText && !returning,
    autoPlaying: running,
  });

  // ---- auto-play
  const choiceKeys = useMemo(
    () => v.branchChoices.map((c) => bookAutoPlayChoiceKey(v.stack, c)),
    [v.branchChoices, v.stack],
  );
  const latest = useRef(v);
  latest.current = v;
  const auto = useBookAutoPlay(
    {
      enabled: autoPlayAvailable,
      running,
      itemId: cuc.id,
      step: v.step,
      maxStep: v.maxStep,
      stack: v.stack,
      atBranchPicker: v.showBranchPicker,
      choiceKeys,
      ttsSettled: tts.ttsSettled,
      playedAudio: tts.playedAudio,
      comment: narratedText,
    },
    {
      setStep: (n) => {
        setReturning(false);
        latest.current.setStep(n);
      },
      onPickChoice: (i) => {
        const choice = latest.current.branchChoices[i];
        if (!choice) return false;
        setReturning(false);
        latest.current.pickChoice(choice);
        return true;
      },
      onReturnToFork: () => {
        const target = forkReturnTarget(item, latest.current.cuocIdx, latest.current.stack);
        if (!target) return false;
        setReturning(true);
        latest.current.jumpTo(target.stack, target.step);
        return true;
      },
      onGetReturnTarget: () => forkReturnTarget(item, latest.current.cuocIdx, latest.current.stack),
      onStepBack: () => {
        if (!latest.current.canStepBack) return false;
        setReturning(true);
        return latest.current.stepBack();
      },
      onAnnounceReturn: () => playUiTts({ locale, originalText: AUTO_PLAY_RETURN_TTS_TEXT }),
      onResetLine: () => setReturning(false),
      onSeedKeys: () => ({
        visited: bookAutoPlayStackVisitKeys(latest.current.stack),
        known: bookAutoPlayKnownKeysFromPosition(item, latest.current.cuocIdx, latest.current.stack, choiceKeys),
      }),
      onStop: stopAutoPlay,
    },
  );
  void auto;

  // ---- user actions: every stepping action stops auto-play first. The
  // handlers read the latest values through a ref, so they never change and
  // the controls, the tree and the board are not drawn again for them.
  const actionInputs = useRef({ recordKey, title, router, onSolve, onReviewGame, branchKey, running, clearStudied });
  actionInputs.current = { recordKey, title, router, onSolve, onReviewGame, branchKey, running, clearStudied };
  const pickIndex = useCallback((i: number) => {
    const choice = latest.current.branchChoices[i];
    if (!choice) return;
    setRunning(false);
    latest.current.pickChoice(choice);
  }, []);
  const toggleAutoPlay = useCallback(() => {
    if (actionInputs.current.running) return setRunning(false);
    // Switched on at the end of a line, the line plays again from its start,
    // also where the end offers branches: the run then reaches them in turn.
    const cur = latest.current;
    if (cur.step >= cur.maxStep) cur.jumpTo(cur.stack, 0);
    setRunning(true);
  }, []);
  const playFromHere = useCallback(() => {
    setRunning(false);
    const { recordKey: key, title: shownTitle, router: nav } = actionInputs.current;
    const parsed = key ? parseProgressKey(key) : null;
    if (parsed) trackEngineFromItem(parsed.book_key, parsed.item_id);
    nav.push({
      pathname: '/play',
      params: buildPlayParamsFromState(playStateFromView(latest.current), { title: shownTitle }),
    });
  }, []);
  const restudy = useCallback(() => {
    setRunning(false);
    const { branchKey: key, clearStudied: clear } = actionInputs.current;
    if (key) clear(key);
    latest.current.jumpTo(latest.current.stack, 0);
  }, []);
  const solve = useCallback(() => {
    setRunning(false);
    actionInputs.current.onSolve?.();
  }, []);
  const reviewGame = useCallback(() => {
    setRunning(false);
    actionInputs.current.onReviewGame?.();
  }, []);
  const previous = useCallback(() => {
    setRunning(false);
    latest.current.stepBack();
  }, []);
  const next = useCallback(() => {
    setRunning(false);
    latest.current.next();
  }, []);
  const flip = useCallback(() => latest.current.setFlipped(), []);

  // ---- keys (never inside a form field)
  useEffect(() => {
    if (typeof window === 'undefined') return;
    const onKey = (e: KeyboardEvent) => {
      if (isFormFieldTarget(e.target)) return;
      const action = readerKeyAction(e.key, latest.current.showBranchPicker ? latest.current.branchChoices.length : 0);
      if (!action) return;
      const cur = latest.current;
      switch (action.kind) {
        case 'pick':
          e.preventDefault();
          pickIndex(action.index);
          return;
        case 'back':
          setRunning(false);
          cur.stepBack();
          return;
        case 'next':
          setRunning(false);
          cur.next();
          return;
        case 'home':
          setRunning(false);
          cur.rewind();
          return;
        case 'end':
          setRunning(false);
          cur.forwardEnd();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [pickIndex]);

  // ---- board
  const posKey = positionKey(cuc.id, v.cuocIdx, v.stack, v.step);
  const marks = useBoardMarks(posKey);
  const sketches = useBoardSketches(posKey);
  const arrows = useMemo(
    () =>
      studiedWhileChoosing
        ? v.branchChoices.map((c) => ({
            move: c.move,
            color: choiceArrowColor(c.colorIndex),
            label: formatChoiceArrowLabel(t, c.label, c.kind),
            studied: recordKey
              ? branchProgressKey(recordKey, v.cuocIdx, choiceTargetFrames(v.stack, c)) in studiedWhileChoosing
              : false,
          }))
        : EMPTY_CHOICE_ARROWS,
    [studiedWhileChoosing, v.branchChoices, v.stack, v.cuocIdx, recordKey, t],
  );

  // ---- layout
  const wide = isWideViewerLayout(width);
  const pager = useItemPagerSwitch(cuc.id, onPrev, onNext);
  const hasPager = !!(onPrev || onNext);
  const pagerHandlers = useRef(pager);
  pagerHandlers.current = pager;
  const pagerPrev = useCallback(() => pagerHandlers.current.onPrev?.(), []);
  const pagerNext = useCallback(() => pagerHandlers.current.onNext?.(), []);
  const tabKey = recordKey ?? `cuc-${cuc.id}`;
  const [tab, setTabState] = useState(() => tabMemory.get(tabKey) ?? 0);
  const setTab = (i: number) => {
    tabMemory.set(tabKey, i);
    setTabState(i);
  };
  const [slot, setSlot] = useState<{ key: string; width: number; height: number } | null>(null);
  const [bottomBar, setBottomBar] = useState(0);
  const slotKey = `${wide}:${cuc.id}:${hasPager}`;
  const measuredSlot = slot && slot.key === slotKey ? slot : null;
  const onSlot = useCallback(
    (e: LayoutChangeEvent) => {
      const { width: w, height: h } = e.nativeEvent.layout;
      const inner = wide ? { width: w, height: h } : innerBoardSlot(w, h);
      setSlot({ key: slotKey, ...inner });
    },
    [wide, slotKey],
  );
  const onBottomBar = useCallback((e: LayoutChangeEvent) => setBottomBar(e.nativeEvent.layout.height), []);
  const boardSize = cucViewerBoardSize({
    windowWidth: width,
    windowHeight: height,
    headerHeight: HEADER_FALLBACK,
    bottomChrome: wide ? 0 : bottomBar || WIDE_VIEWER_CONTROLS_HEIGHT + (hasPager ? WIDE_VIEWER_PAGER_HEIGHT : 0),
    slotWidth: measuredSlot?.width ?? 0,
    slotHeight: measuredSlot?.height ?? 0,
    wide,
    tabBar: TAB_BAR_HEIGHT,
    safeBottom: 0,
    narrowInset: NARROW_BOARD_INSET,
  });

  const wideRef = useRef(wide);
  wideRef.current = wide;
  const onJump = useCallback(
    (frames: StackFrame[], step: number) => {
      setRunning(false);
      latest.current.jumpTo(frames, step);
      if (!wideRef.current) {
        tabMemory.set(tabKey, 0);
        setTabState(0);
      }
    },
    [tabKey],
  );

  // The controls change only when one of them is enabled, shown or drawn differently.
  const controlState: ReaderControlState = {
    hasReview: !!onReviewGame,
    hasSolve: showStudyControls && !!onSolve,
    showStudyControls,
    autoPlayAvailable,
    running,
    canStepBack: v.canStepBack,
    choosing: v.showBranchPicker,
    canNext: canGoNext(v, v),
    branchStudied,
  };
  const controlKey = Object.values(controlState).join();
  const handlers = useMemo(
    () => ({ playFromHere, reviewGame, solve, previous, toggleAutoPlay, next, restudy, flip }),
    [playFromHere, reviewGame, solve, previous, toggleAutoPlay, next, restudy, flip],
  );
  // biome-ignore lint/correctness/useExhaustiveDependencies: the key stands for the state's flags.
  const controls = useMemo(() => readerControls(t, controlState, handlers), [t, controlKey, handlers]);
  const choosing = v.showBranchPicker;

  const [settingsOpen, setSettingsOpen] = useState(false);
  const closeSettings = useCallback(() => setSettingsOpen(false), []);
  const sideHeading = useMemo(
    () => (
      <ThemedText type="smallBold" style={styles.sideHeading}>
        {t('cuc.variants')}
      </ThemedText>
    ),
    [t],
  );
  const renderTabBar = useCallback(
    (p: TabBarProps) => (
      <ReaderTabBar {...p} activeColor={accent.primary} inactiveColor={theme.textSecondary} style={styles.tabBar} />
    ),
    [accent.primary, theme.textSecondary],
  );
  const tabRoutes = useMemo(
    () => [
      { key: 'board', title: t('cuc.tabBoard'), testID: ASO.cucTab.board },
      { key: 'variants', title: t('cuc.variants'), testID: ASO.cucTab.variants },
    ],
    [t],
  );
  const tabState = useMemo(() => ({ index: tab, routes: tabRoutes }), [tab, tabRoutes]);
  const shownSubtitle = subtitle ?? cuc.chapterTitle;
  // The header's options are handed to the navigator only when they change:
  // each new object would make it lay out the header again at every step.
  const headerOptions = useMemo(
    () =>
      stackOptions({
        title,
        subtitle: shownSubtitle,
        headerRight: () => (
          <View style={styles.headerRight}>
            <TourHelpButton onPress={() => {}} label={t('cuc.tour.help')} />
            <CucSettingsButton onPress={() => setSettingsOpen(true)} />
            {recordKey ? <BookmarkButton recordKey={recordKey} /> : null}
          </View>
        ),
      }) as never,
    [title, shownSubtitle, recordKey, t],
  );
  const header = <Stack.Screen options={headerOptions} />;

  const board = (
    <XiangqiBoard
      key={String(cuc.id)}
      board={v.board}
      size={boardSize}
      lastMove={v.lastMove}
      flipped={v.flipped}
      choiceArrows={arrows}
      onChoicePress={choosing ? pickIndex : undefined}
      threatMarkedSquares={choosing ? undefined : marks.marks}
      onSquarePress={choosing ? undefined : marks.toggleMark}
      userSketches={choosing ? undefined : sketches.sketches}
      sketchPreview={choosing ? undefined : sketches.preview}
      onSketchPreview={choosing ? undefined : sketches.setPreview}
      onSketchCommit={choosing ? undefined : sketches.commitStroke}
      onSketchRemove={choosing ? undefined : sketches.removeSketchAt}
      onSketchClearAll={choosing ? undefined : sketches.clearSketches}
      testID={ASO.board}
    />
  );
  const tree = <BranchTree item={item} cuocIdx={v.cuocIdx} stack={v.stack} onJump={onJump} recordKey={recordKey} />;
  const controlBar = (
    <ReaderControls controls={controls} choices={choosing ? v.branchChoices : NO_CHOICES} onPick={pickIndex} />
  );
  const pagerBar = (
    <PagerBar onPrev={onPrev ? pagerPrev : null} onNext={onNext ? pagerNext : null} busy={pager.busy} flush={wide} />
  );
  const commentCard = showComments && (wide || tab === 0) ? <FloatingMoveComment text={shownText} /> : null;
  const status = (
    <View testID="reader.status" accessibilityLabel={`${stackKey}#${v.step}/${v.maxStep}`} style={styles.status}>
      <ThemedText type="small" themeColor="textSecondary" numberOfLines={1}>
        {v.step}/{v.maxStep}
      </ThemedText>
    </View>
  );

  return (
    <View style={styles.fill} testID={ASO.screen.cucViewer}>
      {header}
      <ItemSwitchBody itemId={cuc.id} busy={pager.busy}>
        {wide ? (
          <View style={styles.wideRow}>
            <View style={styles.boardColumn} onLayout={onSlot}>
              {board}
            </View>
            <View
              style={[styles.side, { borderColor: theme.backgroundSelected, backgroundColor: theme.backgroundElement }]}
            >
              {sideHeading}
              {tree}
              {status}
              <View style={styles.sideBottom}>
                {controlBar}
                {pagerBar}
              </View>
            </View>
          </View>
        ) : (
          <View style={styles.fill}>
            <TabView
              navigationState={tabState}
              onIndexChange={setTab}
              renderTabBar={renderTabBar}
              renderScene={({ route }) =>
                route.key === 'board' ? (
                  <View style={styles.narrowBoard} onLayout={onSlot}>
                    {board}
                  </View>
                ) : (
                  tree
                )
              }
            />
            <View style={[styles.bottomBar, { borderColor: theme.backgroundSelected }]} onLayout={onBottomBar}>
              {status}
              {controlBar}
              {pagerBar}
            </View>
          </View>
        )}
        {commentCard}
      </ItemSwitchBody>
      <SettingsModal
        visible={settingsOpen}
        onClose={closeSettings}
        showCommentAudio={!!bookKey && supportsCommentTts(bookKey)}
      />
    </View>
  );
}

const NO_CHOICES: readonly ChoiceArrow[] = Object.freeze([]) as readonly ChoiceArrow[];
const ReaderControls = memo(CucControls);
const PagerBar = memo(ItemPagerBar);
const SettingsModal = memo(CucSettingsModal);
const ReaderTabBar = memo(TabBar);

/** The scrollable branch tree; drawn again only when the line on show or the tree changes. */
const BranchTree = memo(function BranchTree({
  item,
  cuocIdx,
  stack,
  onJump,
  recordKey,
}: {
  item: Cuc;
  cuocIdx: number;
  stack: StackFrame[];
  onJump: (frames: StackFrame[], step: number) => void;
  recordKey?: string;
}) {
  return (
    <ScrollView style={styles.fill} contentContainerStyle={styles.treeContent}>
      <MoveList cuc={item} cuocIdx={cuocIdx} currentStack={stack} onJump={onJump} recordKey={recordKey} />
    </ScrollView>
  );
});

const styles = StyleSheet.create({
  fill: { flex: 1 },
  headerRight: { flexDirection: 'row', alignItems: 'center', gap: Spacing.three, paddingRight: Spacing.two },
  wideRow: { flex: 1, flexDirection: 'row', padding: Spacing.two, gap: Spacing.two },
  boardColumn: { flex: 1, alignItems: 'center', justifyContent: 'center' },
  side: { width: 360, borderWidth: 1, borderRadius: 12, overflow: 'hidden' },
  sideHeading: { paddingHorizontal: Spacing.two, paddingTop: Spacing.two },
  sideBottom: { padding: Spacing.two, gap: Spacing.one },
  treeContent: { paddingBottom: Spacing.two },
  narrowBoard: {
    flex: 1,
    alignItems: 'center',
    paddingHorizontal: NARROW_BOARD_INSET.horizontal,
    paddingTop: NARROW_BOARD_INSET.top,
  },
  bottomBar: { borderTopWidth: 1, paddingTop: Spacing.one, gap: Spacing.one },
  status: { alignItems: 'center', paddingHorizontal: Spacing.two },
  tabBar: { height: TAB_BAR_HEIGHT },
});
