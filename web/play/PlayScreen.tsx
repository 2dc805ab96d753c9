// "/play": choose a level and sides, then play the engine with hints and the
// coach; a finished game goes into the history.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, View, useWindowDimensions } from 'react-native';
import { Stack, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import {
  ASO,
  BannerSlot,
  MaxContentWidth,
  Spacing,
  SteadyScrollView,
  ThemedText,
  WoodScreen,
  ms,
  useBoardPalette,
  usePlayAccent,
  useTheme,
  useThemeMode,
  woodControlChrome,
  MOVE_QUALITY_COLORS,
} from '../platform/themeKit';
import { boardToFen, gameStateFromFen, moveToUci, sideFromFen, type GameState, type Side } from '../xiangqi';
import { XiangqiBoard } from '../board/XiangqiBoard';
import { useBoardMarks, useBoardSketches } from '../board/useBoardSketches';
import { ShareBoardButton, useBoardShare } from '../board/boardShare';
import Ionicons from '@expo/vector-icons/Ionicons';
import { TourHelpButton } from '../platform/FeatureTour';
import { EngineBootBanner } from '../engine/EngineBootBanner';
import { useEngineSettingsStore } from '../engine/engineSettingsStore';
import { DEFAULT_ENGINE_SETTINGS, type EngineSettings } from '../engine/engineSettings';
import { reapplyPikafishUciOptions } from '../engine/pikafishLifecycle';
import { qualityLabelKey, qualityTextOnWood } from './qualityColors';
import { ILLEGAL_POSITION_KEY } from '../engine/engineClient';
import { useEngineGame, type UseEngineGame } from './useEngineGame';
import { usePlayHistoryStore } from './playHistoryStore';
import { usePlayPreferenceStore } from './playPreferencesStore';
import { isRatedGame, playOutcome, type ItemLocation } from './playHistory';
import {
  DEFAULT_PLAY_DEPTH,
  PLAY_LEVELS,
  canonicalPlayDepth,
  levelIndexForDepth,
  levelLabelKey,
  tierForElo,
} from './playLevels';
import {
  DEFAULT_ENGINE_SIDES,
  playSessionFromPreferences,
  primaryHumanSide,
  toggleEngineSide,
  type PlaySession,
} from './playPreferences';
import { PlaySetup, EngineSideToggles, type PlaySetupValues } from './PlaySetup';
import { PlaySettingsModal } from './PlaySettingsModal';
import { trackPlayEnd, trackPlayStart } from '../platform/analytics';
import { AccentButton, Dot, pawnsText } from './playUi';
import { useLocalizedNotation } from '../platform/localeStore';
import { formatItemUnit } from '../platform/locale';
import { bookKeyFromPath, itemDisplayTitle, itemUnit, resolveItemLocation } from '../content/bookRegistry';
import { useCatalogVisitStore } from '../content/catalogVisitStore';
import { ItemPagerBar, useItemPagerSwitch } from '../platform/ItemPager';
import { playModeFromParams } from './playParams';
import { usePlayBookItem } from './usePlayBookItem';
import { WARN_TINT } from '../platform/colors';

type IconName = React.ComponentProps<typeof Ionicons>['name'];

const MEDIUM_INDEX = PLAY_LEVELS.findIndex((l) => l.depth === DEFAULT_PLAY_DEPTH);

export function PlayScreen(props: { fen?: string; title?: string; book?: string; id?: string }) {
  const { t } = useTranslation();
  const router = useRouter();
  const prefsRestored = usePlayPreferenceStore((s) => s._hasHydrated);
  const preferences = usePlayPreferenceStore((s) => s.preferences);
  const setPreferences = usePlayPreferenceStore((s) => s.setPreferences);
  const playerElo = usePlayHistoryStore((s) => s.playerElo);
  const storedEngineSettings = useEngineSettingsStore((s) => s.settings);
  const setEngineSettings = useEngineSettingsStore((s) => s.setSettings);

  const [localSession, setLocalSession] = useState<PlaySession | null>(null);
  const [restarts, setRestarts] = useState(0);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [working, setWorking] = useState<PlaySetupValues>(() => ({
    sides: DEFAULT_ENGINE_SIDES,
    levelIndex: MEDIUM_INDEX,
    coach: false,
    engineSettings: storedEngineSettings ?? DEFAULT_ENGINE_SETTINGS,
  }));

  // The stored engine settings may arrive after the setup screen is shown.
  const engineSettingsRestored = useEngineSettingsStore((s) => s._hasHydrated);
  // biome-ignore lint/correctness/useExhaustiveDependencies: only the moment of the restore matters; closing the dialog keeps what the user chose.
  useEffect(() => {
    if (engineSettingsRestored && !dialogOpen) {
      setWorking((w) => ({ ...w, engineSettings: useEngineSettingsStore.getState().settings }));
    }
  }, [engineSettingsRestored]);

  // A FEN wins; otherwise a book and an item number play that item's start position.
  const mode = playModeFromParams(props);
  const bookKey = mode.kind === 'book' ? bookKeyFromPath(mode.segment) : null;
  const { item: bookItem, neighbours } = usePlayBookItem(bookKey, mode.kind === 'book' ? mode.id : null);
  const setLastVisit = useCatalogVisitStore((s) => s.setLastVisit);
  const fen = mode.kind === 'fen' ? mode.fen : bookItem.status === 'found' ? bookItem.cuc.initialFen : undefined;
  const currentItem = bookItem.status === 'found' ? bookItem.id : null;
  const source = useMemo(
    () => (bookKey && currentItem !== null ? (resolveItemLocation(bookKey, currentItem) ?? undefined) : undefined),
    [bookKey, currentItem],
  );
  const customPosition = !!fen;
  const { initialState, initialSideToMove } = useMemo(() => {
    if (!fen) return { initialState: undefined, initialSideToMove: undefined };
    return { initialState: gameStateFromFen(fen), initialSideToMove: sideFromFen(fen) ?? 'red' };
  }, [fen]);
  const goToItem = (target: number | null) =>
    bookKey && target !== null
      ? () => {
          setLastVisit(bookKey, { itemBookKey: bookKey, itemId: target });
          router.setParams({ id: String(target), title: itemDisplayTitle(bookKey, target) ?? '' });
        }
      : null;
  const pager = useItemPagerSwitch(currentItem ?? 0, goToItem(neighbours.prevId), goToItem(neighbours.nextId));
  const title = props.title?.trim() || t('play.title');

  const session: PlaySession | null =
    localSession ?? (prefsRestored && preferences ? playSessionFromPreferences(preferences) : null);

  const confirm = () => {
    const level = PLAY_LEVELS[working.levelIndex] ?? PLAY_LEVELS[MEDIUM_INDEX];
    const depth = level.depth;
    setPreferences({ engineSides: working.sides, depth, coach: working.coach });
    const before = storedEngineSettings;
    const after = working.engineSettings;
    const depthChanged = before.depth !== after.depth;
    setEngineSettings(after);
    if (before.threads !== after.threads || before.hashMb !== after.hashMb) void reapplyPikafishUciOptions();
    const restart = !session || session.depth !== depth || depthChanged;
    setLocalSession({
      engineSides: working.sides,
      depth,
      flipped: restart || !session ? primaryHumanSide(working.sides) === 'black' : session.flipped,
      coach: working.coach,
    });
    if (restart) setRestarts((n) => n + 1);
    setDialogOpen(false);
  };

  const openDialog = () => {
    if (!session) return;
    const index = levelIndexForDepth(canonicalPlayDepth(session.depth));
    setWorking({
      sides: session.engineSides,
      levelIndex: index >= 0 ? index : MEDIUM_INDEX,
      coach: session.coach,
      engineSettings: storedEngineSettings,
    });
    setDialogOpen(true);
  };

  const toggleSides = (side: Side) => {
    if (!session) return;
    const engineSides = toggleEngineSide(session.engineSides, side);
    setPreferences({ engineSides, depth: session.depth ?? DEFAULT_PLAY_DEPTH, coach: session.coach ?? false });
    setLocalSession({ ...session, engineSides });
  };

  const header = <Stack.Screen options={{ title }} />;

  let body: React.ReactNode;
  if (!prefsRestored || bookItem.status === 'loading') {
    body = <ActivityIndicator size="large" style={{ flex: 1 }} />;
  } else if (mode.kind === 'book' && !bookKey) {
    body = (
      <ThemedText style={styles.notFound} testID="play.notFound">
        {t('book.notFoundBook')}
      </ThemedText>
    );
  } else if (bookKey && (bookItem.status === 'missing' || bookItem.status === 'failed')) {
    body = (
      <ThemedText style={styles.notFound} testID="play.notFound">
        {bookItem.status === 'missing'
          ? t('book.notFoundItem', {
              unit: formatItemUnit(itemUnit(bookKey), t, true),
              id: mode.kind === 'book' ? mode.id : '',
            })
          : t('common.loadError')}
      </ThemedText>
    );
  } else if (!preferences && !localSession) {
    body = (
      <ScrollView contentContainerStyle={styles.setupScroll}>
        <View style={styles.setupInner}>
          <PlaySetup
            title={t('play.setupTitle')}
            subtitle={t('play.setupSubtitle')}
            ratingLine={t('history.eloLine', { elo: playerElo, tier: t(levelLabelKey(tierForElo(playerElo))) })}
            values={working}
            onChange={setWorking}
            confirmLabel={t('play.startGame')}
            onConfirm={confirm}
          />
        </View>
      </ScrollView>
    );
  } else if (session) {
    body = (
      <PlayGameSession
        key={`${restarts}|${props.book ?? 'fen'}|${currentItem ?? ''}|${mode.kind === 'fen' ? mode.fen : ''}`}
        session={session}
        engineSettings={storedEngineSettings}
        initialState={initialState}
        initialSideToMove={initialSideToMove}
        customPosition={customPosition}
        source={source}
        pager={
          bookKey && (pager.onPrev || pager.onNext) ? (
            <ItemPagerBar onPrev={pager.onPrev} onNext={pager.onNext} busy={pager.busy} />
          ) : null
        }
        onToggleSide={toggleSides}
        onOpenSettings={openDialog}
        title={title}
      />
    );
  } else {
    body = null;
  }

  return (
    <WoodScreen testID={ASO.screen.play}>
      {header}
      {body}
      <PlaySettingsModal
        visible={dialogOpen}
        values={working}
        onChange={setWorking}
        onConfirm={confirm}
        onClose={() => setDialogOpen(false)}
      />
    </WoodScreen>
  );
}

export function PlayGameSession(props: {
  session: PlaySession;
  engineSettings: EngineSettings;
  initialState?: GameState;
  initialSideToMove?: Side;
  customPosition: boolean;
  source?: ItemLocation;
  /** Paging between the items of a book, when the game plays one. */
  pager?: React.ReactNode;
  onToggleSide: (side: Side) => void;
  onOpenSettings: () => void;
  title: string;
}) {
  const { session, engineSettings, customPosition, source } = props;
  const { t } = useTranslation();
  const router = useRouter();
  const palette = useBoardPalette();
  const accent = usePlayAccent();
  const theme = useTheme();
  const { format } = useLocalizedNotation();
  const { width, height } = useWindowDimensions();
  const recordGame = usePlayHistoryStore((s) => s.recordGame);

  const customDepth = engineSettings.depth;
  const searchDepth = customDepth ?? session.depth;
  const game = useEngineGame({
    engineSides: session.engineSides,
    searchDepth,
    initialState: props.initialState,
    initialSideToMove: props.initialSideToMove,
    coachEnabled: session.coach,
    hintMultiPv: engineSettings.multiPv,
  });
  const humanSide = primaryHumanSide(session.engineSides);

  // One play_start per mounted game.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    trackPlayStart({
      source: source ? 'book' : customPosition ? 'position' : 'free',
      depth: searchDepth,
      humanSide,
      bookKey: source?.bookKey,
      itemId: source?.itemId,
    });
  }, [customPosition, humanSide, searchDepth, source]);

  // Record each ending once; reopening the game (undo, new game) re-arms it.
  const recorded = useRef(false);
  // The finished game's record, so the victory card can open its review.
  const [recordedId, setRecordedId] = useState<string | null>(null);
  const over = game.winner !== null || game.drawnReason !== null;
  const sidesRef = useRef(session.engineSides);
  sidesRef.current = session.engineSides;
  useEffect(() => {
    if (!over) {
      recorded.current = false;
      setRecordedId(null);
      return;
    }
    if (recorded.current || game.state.moves.length === 0) return;
    recorded.current = true;
    const sides = sidesRef.current;
    const outcome = playOutcome(sides, humanSide, game.winner, game.drawnReason);
    const rated = isRatedGame({ sides, customPosition, customDepth: customDepth !== null, startFen: game.startFen });
    const uciMoves = game.state.moves.map((m) => moveToUci(m.from, m.to));
    const record = recordGame(
      {
        startFen: game.startFen,
        uciMoves,
        outcome,
        humanSide,
        depth: searchDepth,
        ...(customDepth !== null ? { customDepth: true as const } : {}),
        rated,
        ...(source ? { source } : {}),
      },
      Date.now(),
    );
    setRecordedId(record.id);
    trackPlayEnd({
      outcome,
      moveCount: uciMoves.length,
      depth: searchDepth,
      rated,
      bookKey: source?.bookKey,
      itemId: source?.itemId,
    });
  }, [
    over,
    game.winner,
    game.drawnReason,
    game.state.moves,
    game.startFen,
    humanSide,
    customPosition,
    customDepth,
    recordGame,
    searchDepth,
    source,
  ]);

  const [flipped, setFlipped] = useState(session.flipped);
  const [mirrored, setMirrored] = useState(false);
  // The user's arrows and marked squares are notes on one position: a move,
  // an engine reply or an undo starts the next position clean.
  const positionKey = `${game.state.moves.length}|${boardToFen(game.state.board, game.sideToMove)}`;
  const { marks, toggleMark, clearMarks } = useBoardMarks(positionKey);
  const { sketches, preview, setPreview, commitStroke, removeSketchAt, clearSketches } = useBoardSketches(positionKey);
  const clearDiagram = useCallback(() => {
    clearSketches();
    clearMarks();
  }, [clearSketches, clearMarks]);

  const humanToMove = !session.engineSides[game.sideToMove];
  const interactive = !over && humanToMove && !game.coachPause;

  const hintArrows = useMemo(
    () =>
      game.hintMoves.map((m, i) => ({
        move: { from: m.from, to: m.to },
        color: i === 0 ? accent.primary : accent.muted,
        ...(game.hintMoves.length > 1 ? { label: String(i + 1) } : {}),
      })),
    [game.hintMoves, accent.primary, accent.muted],
  );

  const coachHeight = session.coach ? COACH_SLOT : 0;
  const slotWidth = Math.min(width, MaxContentWidth) - 2 * Spacing.two;
  const slotHeight = height - 56 - PLAY_BANNER_SLOT - ms(64) - coachHeight - Spacing.four;
  const stackedSize = Math.floor(Math.min(slotWidth, (slotHeight * 9) / 10, 680));
  // With the coach on, its room, the controls and the pager go in a column
  // beside the board wherever that leaves the board larger than under it: a
  // short window otherwise shrinks the board to a stamp and pushes the
  // engine's side buttons out of sight.
  const besideWidth = Math.min(width, MaxContentWidth + PLAY_SIDE_COLUMN) - PLAY_SIDE_COLUMN - 3 * Spacing.two;
  const besideHeight = height - 56 - PLAY_BANNER_SLOT - Spacing.four;
  const besideSize = Math.floor(Math.min(besideWidth, (besideHeight * 9) / 10, 680));
  const beside = session.coach && besideSize > stackedSize;
  const boardSize = Math.max(200, beside ? besideSize : stackedSize);

  const drawText = game.drawnReason
    ? t(game.drawnReason === 'sixtyMove' ? 'play.status.drawSixtyMove' : 'play.status.drawRepetition')
    : null;
  const illegal = game.errorMessage === ILLEGAL_POSITION_KEY;

  const share = useBoardShare('play');
  const shareBoard = () =>
    share.share(
      <XiangqiBoard
        board={game.state.board}
        size={360}
        lastMove={game.lastMove}
        flipped={flipped}
        mirrored={mirrored}
      />,
      props.title,
    );

  const banners = (
    <>
      {/* Status messages come and go inside a slot of their own: the board below never moves. */}
      <BannerSlot height={PLAY_BANNER_SLOT} testID="play.banners">
        {drawText ? <Banner text={drawText} /> : null}
        {game.notice ? <Banner text={t(game.notice)} tone="warn" /> : null}
        {illegal ? <Banner text={`⚠ ${t(ILLEGAL_POSITION_KEY)}`} tone="warn" testID="play.illegal" /> : null}
        <EngineBootBanner
          isBooting={game.engineStatus === 'starting'}
          errorMessage={game.engineStatus === 'error' ? game.errorMessage : null}
        />
      </BannerSlot>
    </>
  );
  const victoryActions = useMemo(
    () => [
      ...(recordedId
        ? [
            {
              label: t('gameReview.title'),
              onPress: () => router.push({ pathname: '/game-review', params: { id: recordedId } }),
              testID: 'play.victory.review',
            },
          ]
        : []),
      { label: t('play.newGame'), onPress: game.newGame, testID: 'play.victory.new-game' },
    ],
    [recordedId, t, router, game.newGame],
  );
  const board = (
    <XiangqiBoard
      board={game.state.board}
      size={boardSize}
      lastMove={game.lastMove ?? undefined}
      flipped={flipped}
      mirrored={mirrored}
      interactive={interactive}
      dests={game.moveDests}
      onMove={game.playMove}
      onSquarePress={toggleMark}
      threatMarkedSquares={marks}
      userSketches={sketches}
      sketchPreview={preview}
      onSketchPreview={setPreview}
      onSketchCommit={commitStroke}
      onSketchRemove={removeSketchAt}
      onSketchClearAll={clearDiagram}
      checkKingSquare={game.checkKingSquare}
      victoryWinner={game.winner}
      victoryActions={victoryActions}
      choiceArrows={hintArrows}
      riverLabel={game.engineStatus === 'thinking' ? t('play.riverThinking') : undefined}
      testID={ASO.board}
    />
  );
  const coachSlot = session.coach ? (
    // The coach's room is kept for the whole game, so its word never resizes the board.
    <View style={{ minHeight: COACH_SLOT }} testID="play.coach-slot">
      {game.coachPause || game.coachFeedback ? <CoachBanner game={game} format={format} /> : null}
    </View>
  ) : null;
  const controls = (
    <PlayControls
      game={game}
      session={session}
      onFlip={() => setFlipped((f) => !f)}
      onMirror={() => setMirrored((m) => !m)}
      onToggleSide={props.onToggleSide}
      palette={palette}
    />
  );

  return (
    <SteadyScrollView contentContainerStyle={styles.gameScroll}>
      <Stack.Screen
        options={{
          headerRight: () => (
            <View style={styles.headerButtons}>
              <ShareBoardButton onShare={shareBoard} busy={share.busy} testID="play.share" />
              <Pressable
                accessibilityRole="button"
                accessibilityLabel={t('play.settings')}
                onPress={props.onOpenSettings}
                testID="play.settings"
                style={{ paddingHorizontal: Spacing.two }}
              >
                <Ionicons name="settings-outline" size={22} color={theme.text} />
              </Pressable>
              <TourHelpButton label={t('tour.help')} onPress={() => {}} />
            </View>
          ),
        }}
      />
      {share.card}
      {beside ? (
        <View style={styles.besideRow} testID="play.coach-beside">
          <View style={[styles.gameInner, { width: boardSize }]}>
            {banners}
            {board}
          </View>
          {/* The controls first: the coach's word may run longer in this
              narrower column, and then it pushes nothing below it. */}
          <View style={[styles.gameInner, styles.sideColumn]}>
            {controls}
            {props.pager}
            {coachSlot}
          </View>
        </View>
      ) : (
        <View style={[styles.gameInner, { width: boardSize }]}>
          {banners}
          {board}
          {coachSlot}
          {controls}
          {props.pager}
        </View>
      )}
    </SteadyScrollView>
  );
}

/** Height kept above the board for the engine's start and the game's notices. */
const PLAY_BANNER_SLOT = ms(44);
/** Width of the column beside the board that holds the coach, the controls and the pager. */
const PLAY_SIDE_COLUMN = 300;
/** Height kept under the board for the coach while it is on. */
const COACH_SLOT = ms(116);

function Banner(props: { text: string; tone?: 'info' | 'warn'; testID?: string }) {
  const theme = useTheme();
  return (
    <View
      accessibilityRole="alert"
      testID={props.testID}
      style={[
        styles.banner,
        {
          backgroundColor: props.tone === 'warn' ? WARN_TINT : theme.backgroundElement,
          borderColor: theme.backgroundSelected,
        },
      ]}
    >
      <ThemedText type="smallBold" style={{ textAlign: 'center' }}>
        {props.text}
      </ThemedText>
    </View>
  );
}

export function CoachBanner(props: { game: UseEngineGame; format: (move: string) => string }) {
  const { game, format } = props;
  const { t } = useTranslation();
  const feedback = game.coachFeedback;
  const mode = useThemeMode();
  return (
    <View style={styles.coach} testID="play.coach-banner">
      {feedback ? (
        <>
          <View style={styles.coachLine}>
            <Dot color={MOVE_QUALITY_COLORS[feedback.quality]} />
            <ThemedText type="smallBold" style={{ color: qualityTextOnWood(feedback.quality, mode) }}>
              {`${t(qualityLabelKey(feedback.quality))} · -${pawnsText(feedback.cpLoss)}`}
            </ThemedText>
          </View>
          <ThemedText type="small">{t('play.coachBetter', { move: format(feedback.bestMove.notation) })}</ThemedText>
          {/* Each button as wide as its label asks and the rest shared; in a narrow window the long middle
              label wraps, or a button moves to a second row, rather than squeezing a word apart. Equal thirds
              wrapped the middle label onto three lines even in a wide window and pushed the controls below out
              of the room kept for the coach. */}
          <View style={styles.coachActions}>
            <AccentButton label={t('play.undo')} emphasised={false} onPress={game.undo} style={styles.coachAction} />
            <AccentButton
              label={t('play.coachShowBetter')}
              onPress={game.revealCoachBetter}
              style={styles.coachMainAction}
            />
            <AccentButton
              label={t('play.coachContinue')}
              emphasised={false}
              onPress={game.continueCoach}
              style={styles.coachAction}
            />
          </View>
        </>
      ) : (
        <View style={styles.coachLine}>
          <ActivityIndicator size="small" />
          <ThemedText type="small">{t('play.coachEvaluating')}</ThemedText>
        </View>
      )}
    </View>
  );
}

export function PlayControls(props: {
  game: UseEngineGame;
  session: PlaySession;
  onFlip: () => void;
  onMirror: () => void;
  onToggleSide: (side: Side) => void;
  palette: ReturnType<typeof useBoardPalette>;
}) {
  const { game, session } = props;
  const { t } = useTranslation();
  const chrome = woodControlChrome(props.palette);
  const over = game.winner !== null || game.drawnReason !== null;
  const engineToMove = session.engineSides[game.sideToMove];
  const illegal = game.errorMessage === ILLEGAL_POSITION_KEY;
  const hintShown = game.hintMoves.length > 0 && !game.hintLoading;
  const hintDisabled =
    !hintShown &&
    (over || engineToMove || game.engineStatus !== 'ready' || game.hintLoading || game.coachPause || illegal);
  const bothEngines = session.engineSides.red && session.engineSides.black;
  const undoDisabled =
    game.state.moves.length === 0 || (game.engineStatus === 'thinking' && !game.coachPause) || (bothEngines && !over);
  const hintLabel = game.hintLoading ? t('play.hintLoading') : hintShown ? t('play.hintClear') : t('play.hint');
  const button = (label: string, icon: IconName | null, onPress: () => void, disabled: boolean, testID: string) => (
    <Pressable
      key={testID}
      accessibilityRole="button"
      accessibilityLabel={label}
      accessibilityState={{ disabled }}
      disabled={disabled}
      onPress={onPress}
      testID={testID}
      style={({ pressed }) => [
        styles.control,
        {
          backgroundColor: chrome.backgroundColor,
          borderColor: chrome.borderColor,
          opacity: disabled ? 0.4 : pressed ? 0.7 : 1,
        },
      ]}
    >
      {icon ? (
        <Ionicons name={icon} size={ms(20)} color={chrome.color} />
      ) : (
        <ActivityIndicator size="small" color={chrome.color} />
      )}
    </Pressable>
  );
  return (
    <View style={styles.controls}>
      {button(
        hintLabel,
        game.hintLoading ? null : hintShown ? 'close' : 'bulb-outline',
        hintShown ? game.clearHint : game.requestHint,
        hintDisabled,
        'play.hint',
      )}
      {button(t('play.undo'), 'arrow-undo', game.undo, undoDisabled, 'play.undo')}
      {button(t('play.flipBoard'), 'swap-vertical', props.onFlip, false, 'play.flip')}
      {button(t('play.mirrorBoard'), 'swap-horizontal', props.onMirror, false, 'play.mirror')}
      <EngineSideToggles compact sides={session.engineSides} onToggle={props.onToggleSide} />
    </View>
  );
}

const styles = StyleSheet.create({
  notFound: { textAlign: 'center', padding: Spacing.four },
  setupScroll: { padding: Spacing.three, alignItems: 'center' },
  setupInner: { width: '100%', maxWidth: 560 },
  gameScroll: { alignItems: 'center', paddingVertical: Spacing.two },
  gameInner: { gap: Spacing.two },
  besideRow: { flexDirection: 'row', alignItems: 'flex-start', gap: Spacing.three },
  // Level with the board: below the banner slot of the board's column.
  sideColumn: { width: PLAY_SIDE_COLUMN, paddingTop: PLAY_BANNER_SLOT + Spacing.two },
  headerButtons: { flexDirection: 'row', alignItems: 'center', gap: Spacing.one, paddingRight: Spacing.two },
  banner: { borderRadius: Spacing.two, borderWidth: 1, paddingVertical: Spacing.one, paddingHorizontal: Spacing.two },
  coach: { gap: Spacing.one, paddingVertical: Spacing.one },
  coachLine: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two },
  coachActions: { flexDirection: 'row', flexWrap: 'wrap', gap: Spacing.two },
  coachAction: { flexGrow: 1, flexShrink: 0, flexBasis: 'auto', paddingHorizontal: Spacing.two },
  coachMainAction: { flexGrow: 1, flexShrink: 1, flexBasis: 'auto', minWidth: ms(96), paddingHorizontal: Spacing.two },
  controls: {
    flexDirection: 'row',
    flexWrap: 'wrap',
    alignItems: 'center',
    justifyContent: 'center',
    gap: Spacing.two,
  },
  control: {
    width: ms(44),
    height: ms(44),
    borderRadius: Spacing.two,
    borderWidth: 1,
    alignItems: 'center',
    justifyContent: 'center',
  },
});
