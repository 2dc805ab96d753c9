// The solve screen: a book item as a puzzle. The user plays the book's moves
// for the chosen sides, the program answers for the others, forks offer their
// branches, and each line finished is recorded into the review schedule.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { StyleSheet, View, useWindowDimensions, type LayoutChangeEvent } from 'react-native';
import { Stack } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { ASO, Spacing, ThemedText, usePlayAccent, useTheme } from '../platform/themeKit';
import { stackOptions } from '../platform/navigation';
import Ionicons from '@expo/vector-icons/Ionicons';
import { TourHelpButton } from '../platform/FeatureTour';
import { wrongMoveTextColor } from '../platform/readableColors';
import { useLocalePreference } from '../platform/localeStore';
import { trackSolveComplete } from '../platform/analytics';
import { XiangqiBoard } from '../board/XiangqiBoard';
import { NARROW_BOARD_INSET } from '../board/boardSizing';
import { fitBoardSize, fullWidthBoardSize } from '../board/geometry';
import { ShareBoardButton, useBoardShare } from '../board/boardShare';
import type { Side } from '../xiangqi/board';
import type { Cuc } from '../xiangqi/cuc';
import type { ChoiceArrow, StackFrame } from '../xiangqi/lineTree';
import { formatChoiceArrowLabel } from '../board/choiceLabels';
import { choiceArrowColor } from '../platform/colors';
import { BookmarkButton } from '../reader/BookmarkButton';
import { CucControls, type ControlSpec } from '../reader/CucControls';
import { ItemPagerBar, ItemSwitchBody, useItemPagerSwitch } from '../platform/ItemPager';
import { isFormFieldTarget } from '../reader/readerKeys';
import { branchProgressKey, choiceTargetFrames } from '../reader/studyKeys';
import { useStudyProgressStore } from '../reader/studyProgressStore';
import {
  buildSolutionLine,
  humanSidesForFirstMover,
  toggleSolveHumanSide,
  programForkChoice,
  trainerBranchChoices,
  trainerForkReturn,
} from './solutionLine';
import { useSolveTrainer } from './useSolveTrainer';
import { useSolvePreferenceStore } from './solvePreferenceStore';
import { useTrainingProgressStore } from './trainingProgressStore';
import { trainingNow } from './trainingClock';
import { SolveSideToggles } from './SolveSideToggles';
import type { SolveOutcome } from './srs';
import { ERROR_RED } from '../platform/colors';

export type SolveTrainerScreenProps = {
  cuc: Cuc;
  title?: string;
  subtitle?: string;
  recordKey?: string;
  onPrev?: (() => void) | null;
  onNext?: (() => void) | null;
};

const CUOC_INDEX = 0;
const MAIN: StackFrame[] = [{ type: 'main' }];
const LOSE = ERROR_RED;

const GOAL_KEYS: Record<string, string> = {
  'red-wins': 'solve.goalRedWin',
  'black-wins': 'solve.goalBlackWin',
  'red-advantage': 'solve.goalRedAdv',
  'black-advantage': 'solve.goalBlackAdv',
};

type Place = { itemId: number | string; stack: StackFrame[]; startAtEnd: boolean };

export function SolveTrainerScreen({ cuc, title, subtitle, recordKey, onPrev, onNext }: SolveTrainerScreenProps) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const [place, setPlace] = useState<Place>({ itemId: cuc.id, stack: MAIN, startAtEnd: false });
  let current = place;
  if (place.itemId !== cuc.id) {
    current = { itemId: cuc.id, stack: MAIN, startAtEnd: false };
    setPlace(current);
  }
  const { stack, startAtEnd } = current;
  const line = useMemo(() => buildSolutionLine(cuc, CUOC_INDEX, stack), [cuc, stack]);
  const choices = useMemo(() => (line ? trainerBranchChoices(cuc, CUOC_INDEX, stack) : []), [cuc, stack, line]);
  const forkReturn = useMemo(() => trainerForkReturn(cuc, CUOC_INDEX, stack), [cuc, stack]);

  const stored = useSolvePreferenceStore((s) => s.humanSides);
  const setHumanSides = useSolvePreferenceStore((s) => s.setHumanSides);
  const humans = stored ?? humanSidesForFirstMover(line?.solverSide ?? 'red');
  const recordSolve = useTrainingProgressStore((s) => s.recordSolve);
  const records = useTrainingProgressStore((s) => s.records);
  const { resolvedLocale: locale } = useLocalePreference();
  const studied = useStudyProgressStore((s) => s.studied);

  const onComplete = useCallback(
    (outcome: SolveOutcome) => {
      trackSolveComplete(recordKey, outcome);
      if (recordKey) recordSolve(recordKey, outcome, trainingNow());
    },
    [recordKey, recordSolve],
  );
  const trainer = useSolveTrainer(line, onComplete, humans, choices.length > 0, startAtEnd);
  const atFork = choices.length > 0 && trainer.progress.ply >= trainer.progress.total;

  // Orientation follows a one-sided choice; playing both sides leaves it alone.
  const [flipped, setFlipped] = useState(() => humans.black && !humans.red);
  const [mirrored, setMirrored] = useState(false);
  const sidesKey = `${humans.red}/${humans.black}`;
  useEffect(() => {
    const [red, black] = sidesKey.split('/').map((x) => x === 'true');
    if (black && !red) setFlipped(true);
    else if (red && !black) setFlipped(false);
  }, [sidesKey]);

  const pick = useCallback((choice: ChoiceArrow | undefined) => {
    if (!choice) return;
    setPlace((p) => ({ ...p, stack: choiceTargetFrames(p.stack, choice), startAtEnd: false }));
  }, []);
  // The program answers at its own forks as it answers every other move: the
  // solver never picks the defender's reply; the other replies stay branches.
  const programChoice = atFork ? programForkChoice(choices, humans) : null;
  useEffect(() => {
    if (programChoice) pick(programChoice);
  }, [programChoice, pick]);
  const latest = useRef({ atFork, choices });
  latest.current = { atFork, choices };
  useEffect(() => {
    if (typeof window === 'undefined') return;
    const onKey = (e: KeyboardEvent) => {
      if (isFormFieldTarget(e.target) || !latest.current.atFork) return;
      if (!/^[1-9]$/.test(e.key)) return;
      const choice = latest.current.choices[Number(e.key) - 1];
      if (!choice) return;
      e.preventDefault();
      pick(choice);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [pick]);

  const toggleSide = (side: Side) => setHumanSides(toggleSolveHumanSide(humans, side));
  const pager = useItemPagerSwitch(cuc.id, onPrev, onNext);

  const [slot, setSlot] = useState<{ width: number; height: number } | null>(null);
  const onSlot = (e: LayoutChangeEvent) => {
    const { width, height } = e.nativeEvent.layout;
    setSlot({ width: width - 2 * NARROW_BOARD_INSET.horizontal, height: height - NARROW_BOARD_INSET.top });
  };
  const boardSize = slot ? fitBoardSize(slot.width, slot.height) : 0;

  const screenTitle = title || t('solve.title');
  // The picture is the board as shown; before the board is sized, the item's
  // start position at the window's full width.
  const { width: windowWidth } = useWindowDimensions();
  const share = useBoardShare('solve');
  const shownBoard = boardSize > 0 ? trainer.board : (line?.startState.board ?? null);
  const shareBoard = () =>
    share.share(
      shownBoard ? (
        <XiangqiBoard
          board={shownBoard}
          size={boardSize > 0 ? boardSize : fullWidthBoardSize(windowWidth)}
          lastMove={boardSize > 0 ? trainer.lastMove : null}
          flipped={flipped}
          mirrored={mirrored}
        />
      ) : null,
      screenTitle,
    );
  const header = (
    <Stack.Screen
      options={
        stackOptions({
          title: screenTitle,
          subtitle: subtitle ?? cuc.chapterTitle,
          headerRight: () => (
            <View style={styles.headerRight}>
              <TourHelpButton onPress={() => {}} label={t('solve.tour.help')} />
              <ShareBoardButton onShare={shareBoard} busy={share.busy} testID="solve.share" />
              {recordKey ? <BookmarkButton recordKey={recordKey} /> : null}
            </View>
          ),
        }) as never
      }
    />
  );

  if (!line || !trainer.available || (line.halfMoves.length === 0 && choices.length === 0)) {
    return (
      <View style={[styles.fill, styles.center]} testID={ASO.screen.solve}>
        {header}
        {share.card}
        <ThemedText testID="solve.noSolution">{t('solve.noSolution')}</ThemedText>
      </View>
    );
  }

  const goal = t(GOAL_KEYS[String(trainer.goalResult)] ?? 'solve.goalFollow');
  // Once solved, when the item comes back: the schedule is otherwise seen nowhere.
  const dueAt = trainer.solved && recordKey ? records[recordKey]?.srs.dueAt : undefined;
  const nextReview = dueAt
    ? t('solve.nextReview', {
        date: new Date(dueAt).toLocaleDateString(locale, { month: 'short', day: 'numeric' }),
      })
    : null;
  let bannerText: string;
  let tone: 'info' | 'win' | 'lose' = 'info';
  if (atFork) bannerText = t('solve.pickVariant');
  else if (trainer.solved) {
    bannerText = t('solve.solved');
    tone = 'win';
  } else if (trainer.isWrong) {
    bannerText = t('solve.wrong');
    tone = 'lose';
  } else bannerText = trainer.isSolverTurn ? `${goal} · ${t('solve.yourTurn')}` : goal;
  const bannerStyle =
    tone === 'win'
      ? { backgroundColor: accent.primary, borderColor: accent.primary }
      : tone === 'lose'
        ? { backgroundColor: theme.backgroundElement, borderColor: LOSE }
        : { backgroundColor: theme.backgroundElement, borderColor: theme.backgroundSelected };
  const bannerColor = tone === 'win' ? accent.primaryFg : tone === 'lose' ? wrongMoveTextColor(theme) : theme.text;

  const arrows = atFork
    ? choices.map((c) => ({
        move: c.move,
        color: choiceArrowColor(c.colorIndex),
        label: formatChoiceArrowLabel(t, c.label, c.kind),
        studied: recordKey ? branchProgressKey(recordKey, CUOC_INDEX, choiceTargetFrames(stack, c)) in studied : false,
      }))
    : [];

  const controls: ControlSpec[] = [];
  if (forkReturn) {
    controls.push({
      key: 'fork',
      icon: 'arrow-undo',
      label: t('solve.backToFork'),
      onPress: () => setPlace((p) => ({ ...p, stack: forkReturn, startAtEnd: true })),
      testID: 'solve.backToFork',
    });
  }
  controls.push(
    {
      key: 'reveal',
      icon: 'eye-outline',
      label: t('solve.reveal'),
      onPress: trainer.playSolutionStep,
      disabled: !trainer.isSolverTurn,
      testID: 'solve.reveal',
    },
    {
      key: 'flip',
      icon: 'swap-vertical',
      label: t('solve.flipBoard'),
      onPress: () => setFlipped((f) => !f),
      testID: 'solve.flip',
    },
    {
      key: 'mirror',
      icon: 'swap-horizontal',
      label: t('solve.mirrorBoard'),
      onPress: () => setMirrored((m) => !m),
      testID: 'solve.mirror',
    },
  );

  return (
    <View style={styles.fill} testID={ASO.screen.solve}>
      {header}
      {share.card}
      <ItemSwitchBody itemId={cuc.id} busy={pager.busy}>
        <View style={styles.fill}>
          <View
            style={[styles.banner, bannerStyle]}
            testID="solve.banner"
            accessibilityLabel={`${bannerText}${trainer.mistakes > 0 ? ` · ${t('solve.mistakes', { count: trainer.mistakes })}` : ''}`}
          >
            <View style={styles.bannerLine}>
              {/* Drawn, not an emoji: the system may have no emoji font. */}
              {tone === 'win' ? (
                <Ionicons name="trophy" size={16} color={bannerColor} testID="solve.solvedMark" />
              ) : null}
              <ThemedText type="smallBold" numberOfLines={1} style={{ color: bannerColor }} testID="solve.bannerText">
                {bannerText}
              </ThemedText>
            </View>
            {/* The mistakes line keeps its room before the first mistake, so the
                board below does not move or shrink under the next click. */}
            <View style={styles.bannerLine}>
              <ThemedText
                type="small"
                numberOfLines={1}
                style={[{ color: bannerColor }, trainer.mistakes > 0 ? null : styles.hidden]}
                testID={trainer.mistakes > 0 ? 'solve.mistakes' : undefined}
                aria-hidden={trainer.mistakes > 0 ? undefined : true}
              >
                {t('solve.mistakes', { count: trainer.mistakes })}
              </ThemedText>
              {nextReview ? (
                <ThemedText type="small" numberOfLines={1} style={{ color: bannerColor }} testID="solve.nextReview">
                  {`${trainer.mistakes > 0 ? '· ' : ''}${nextReview}`}
                </ThemedText>
              ) : null}
            </View>
          </View>
          <View style={styles.boardSlot} onLayout={onSlot}>
            {boardSize > 0 && trainer.board ? (
              <XiangqiBoard
                key={String(cuc.id)}
                board={trainer.board}
                size={boardSize}
                lastMove={trainer.lastMove}
                interactive={trainer.isSolverTurn}
                dests={trainer.dests}
                onMove={trainer.onMove}
                checkKingSquare={trainer.checkKingSquare}
                choiceArrows={arrows}
                onChoicePress={atFork ? (i) => pick(choices[i]) : undefined}
                flipped={flipped}
                mirrored={mirrored}
                testID={ASO.board}
              />
            ) : null}
          </View>
        </View>
      </ItemSwitchBody>
      <View style={[styles.bottomBar, { borderColor: theme.backgroundSelected }]}>
        <View style={styles.controlsRow}>
          <CucControls controls={controls} choices={[]} onPick={() => {}} />
          <View style={styles.toggles}>
            {atFork ? <CucControls controls={[]} choices={choices} onPick={(i) => pick(choices[i])} /> : null}
            <SolveSideToggles
              sides={humans}
              onToggle={toggleSide}
              redLabel={t('solve.sideRed')}
              blackLabel={t('solve.sideBlack')}
            />
          </View>
        </View>
        <ItemPagerBar onPrev={pager.onPrev} onNext={pager.onNext} busy={pager.busy} />
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  center: { alignItems: 'center', justifyContent: 'center', padding: Spacing.four },
  headerRight: { flexDirection: 'row', alignItems: 'center', gap: Spacing.three, paddingRight: Spacing.two },
  banner: {
    marginHorizontal: Spacing.two,
    marginTop: Spacing.two,
    paddingVertical: Spacing.two,
    paddingHorizontal: Spacing.three,
    borderRadius: 10,
    borderWidth: 1,
    alignItems: 'center',
    gap: 2,
  },
  boardSlot: {
    flex: 1,
    alignItems: 'center',
    paddingHorizontal: NARROW_BOARD_INSET.horizontal,
    paddingTop: NARROW_BOARD_INSET.top,
  },
  bottomBar: { borderTopWidth: 1, paddingTop: Spacing.one, gap: Spacing.one },
  controlsRow: {
    flexDirection: 'row',
    alignItems: 'flex-end',
    justifyContent: 'center',
    gap: Spacing.three,
    flexWrap: 'wrap',
    paddingHorizontal: Spacing.two,
  },
  toggles: { alignItems: 'center', gap: Spacing.one },
  hidden: { opacity: 0 },
  bannerLine: { flexDirection: 'row', gap: 4, justifyContent: 'center' },
});
