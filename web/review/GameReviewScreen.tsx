// "/game-review": a finished game move by move, with the engine's value of
// every position, move-quality chips, a better line for weaker moves and the
// evaluation chart.
import { useEffect, useMemo, useState } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View, useWindowDimensions } from 'react-native';
import { Stack } from 'expo-router';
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
  usePlayAccent,
  useTheme,
  useThemeMode,
  MOVE_QUALITY_COLORS,
} from '../platform/themeKit';
import { trackGameReviewOpen } from '../platform/analytics';
import { useLocalizedNotation } from '../platform/localeStore';
import {
  cloneBoard,
  displayBranchLabel,
  notationFromMove,
  parseUciMove,
  setSquare,
  sideFromFen,
  type Board,
  type Move,
  type Side,
} from '../xiangqi';
import {
  commentAtPly,
  extendPathMainline,
  mainlinePath,
  treeChoicesAt,
  uciPathFromTree,
  type GameInfo,
  type MoveTreeNode,
} from '../xiangqi/importTree';
import { XiangqiBoard } from '../board/XiangqiBoard';
import { fitBoardSize, isWideViewerLayout } from '../board/geometry';
import { ShareBoardButton, useBoardShare } from '../board/boardShare';
import { EngineBootBanner } from '../engine/EngineBootBanner';
import { EvalChart } from './EvalChart';
import { MATE_CP } from '../engine/evalScale';
import { formatVariantLabel } from '../board/choiceLabels';
import { gameById } from '../play/playHistory';
import { usePlayHistoryStore } from '../play/playHistoryStore';
import { useGameReview } from './useGameReview';
import { savedPositionById } from '../workbench/savedPositions';
import { useSavedPositionsStore } from '../workbench/savedPositionsStore';
import { userBookItemById } from '../workbench/userBooks';
import { useUserBooksStore } from '../workbench/userBooksStore';
import { useUserBookItemWithMoves } from '../workbench/useUserBookItemMoves';
import { GameInfoCard } from './GameInfoCard';
import { Card, Dot, pawnsText } from '../play/playUi';
import { qualityChipColors, qualityLabelKey } from '../play/qualityColors';
import type { MoveReview } from './gameReview';
import { SELECTION_BLUE, choiceArrowColor } from '../platform/colors';

export interface GameReviewParams {
  id?: string;
  savedId?: string;
  userBookItemId?: string;
  tree?: string;
  fen?: string;
  moves?: string;
  title?: string;
}

/** The tree parameter as a move tree, or null when it is not a JSON list. */
export function parseTreeParam(text: string | undefined): MoveTreeNode[] | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as unknown;
    return Array.isArray(value) ? (value as MoveTreeNode[]) : null;
  } catch {
    return null;
  }
}

/** The status line's value text for a red-view value. */
export function evalStatusText(value: number | null, t: (key: string, o?: Record<string, unknown>) => string): string {
  if (value === null) return '—';
  if (value >= MATE_CP - 1000) return t('gameReview.winningRed');
  if (value <= -(MATE_CP - 1000)) return t('gameReview.winningBlack');
  if (value > 20) return t('analysis.evalRed', { score: pawnsText(value) });
  if (value < -20) return t('analysis.evalBlack', { score: pawnsText(value) });
  return t('analysis.evalEqual');
}

/** "12." for a red move, "12…" for a black one. */
export function moveNumberLabel(index: number, side: 'red' | 'black'): string {
  return `${Math.floor(index / 2) + 1}${side === 'red' ? '.' : '…'}`;
}

const BRANCH_HIGHLIGHT = SELECTION_BLUE;

export function branchChoiceLabel(i: number): string {
  return String(i + 1);
}

export function formatTreeChoiceArrowLabel(i: number): string {
  return displayBranchLabel(branchChoiceLabel(i));
}

/** A tree move named on its board, or its UCI text when it cannot be named. */
function treeMoveText(board: Board | undefined, uci: string, format: (m: string) => string): string {
  const parsed = parseUciMove(uci);
  const piece = board && parsed ? board[parsed.from.row]?.[parsed.from.col] : null;
  if (!board || !parsed || !piece) return uci;
  try {
    return format(notationFromMove(board, parsed.from, parsed.to, piece));
  } catch {
    return uci;
  }
}

export function TreeBranchList(props: {
  tree: MoveTreeNode[];
  path: number[];
  ply: number;
  boards: readonly Board[];
  formatNotation: (move: string) => string;
  onSelectPath: (path: number[], ply: number) => void;
}) {
  const { tree, path, ply, boards } = props;
  const { t } = useTranslation();
  const theme = useTheme();
  const rows: { depth: number; choices: MoveTreeNode[] }[] = [];
  for (let depth = 0; depth <= path.length; depth++) {
    if (depth === path.length && ply < path.length) continue;
    if (!boards[depth]) continue;
    const choices = treeChoicesAt(tree, path.slice(0, depth));
    if (choices.length > 1) rows.push({ depth, choices });
  }
  if (rows.length === 0) return null;
  rows.reverse();
  return (
    <Card testID="review.branches">
      <ThemedText type="smallBold">{t('cuc.variants')}</ThemedText>
      <ThemedText type="small" themeColor="textSecondary">
        {t('gameReview.branchHint')}
      </ThemedText>
      {rows.map(({ depth, choices }) => (
        <View key={depth} style={[styles.chips, depth > 0 && { marginLeft: Spacing.three }]}>
          {choices.map((node, i) => {
            const taken = path[depth] === i;
            return (
              <Pressable
                // biome-ignore lint/suspicious/noArrayIndexKey: a variation is its number among the move's choices.
                key={i}
                accessibilityRole="button"
                onPress={() => props.onSelectPath(extendPathMainline(tree, path.slice(0, depth), i), depth + 1)}
                style={[
                  styles.moveChip,
                  { borderColor: taken ? BRANCH_HIGHLIGHT : theme.backgroundSelected },
                  taken && { backgroundColor: BRANCH_HIGHLIGHT + '18' },
                ]}
              >
                <ThemedText type="small" style={taken ? { color: BRANCH_HIGHLIGHT } : undefined}>
                  {`${formatVariantLabel(t, branchChoiceLabel(i))} · ${treeMoveText(boards[depth], node.uci, props.formatNotation)}`}
                </ThemedText>
              </Pressable>
            );
          })}
        </View>
      ))}
    </Card>
  );
}

function boardAfter(board: Board, moves: readonly Move[]): Board {
  const next = cloneBoard(board);
  for (const m of moves) {
    setSquare(next, m.to.col, m.to.row, m.piece);
    setSquare(next, m.from.col, m.from.row, null);
  }
  return next;
}

export function GameReviewScreen({ params }: { params: GameReviewParams }) {
  const { t } = useTranslation();
  const games = usePlayHistoryStore((s) => s.games);
  const restored = usePlayHistoryStore((s) => s._hasHydrated);
  const played = params.id ? gameById(games, params.id) : undefined;
  // A saved position is read from its store: its line may have changed since
  // the address was made.
  const savedRestored = useSavedPositionsStore((s) => s._hasHydrated);
  const saved = useSavedPositionsStore((s) =>
    !params.id && params.savedId ? savedPositionById(s.positions, params.savedId) : undefined,
  );
  // Likewise a personal-book item, which also brings its game information.
  const wantsUserItem = !params.id && !params.savedId && !!params.userBookItemId;
  const userBooksRestored = useUserBooksStore((s) => s._hasHydrated);
  const storedUserItem = useUserBooksStore((s) =>
    wantsUserItem ? userBookItemById(s.items, params.userBookItemId ?? '') : undefined,
  );
  const { item: userItem, loading: userItemLoading } = useUserBookItemWithMoves(storedUserItem);
  const record = saved ?? userItem;

  const tree = useMemo(() => {
    if (played) return null;
    if (record?.moveTree?.length) return record.moveTree;
    return parseTreeParam(params.tree);
  }, [played, record?.moveTree, params.tree]);
  const [path, setPath] = useState<number[]>(() => (tree ? mainlinePath(tree) : []));
  useEffect(() => setPath(tree ? mainlinePath(tree) : []), [tree]);

  const startFen = played?.startFen ?? (record?.fen.trim() || params.fen?.trim() || '');
  const uciMoves = useMemo(() => {
    if (played) return played.uciMoves;
    const fromTree = tree ? uciPathFromTree(tree, path) : [];
    if (fromTree.length) return fromTree;
    if (record?.uciMoves?.length) return record.uciMoves;
    return (params.moves ?? '').split(/\s+/).filter(Boolean);
  }, [played, tree, path, record?.uciMoves, params.moves]);

  const playedId = played?.id;
  useEffect(() => {
    if (playedId !== undefined) trackGameReviewOpen(playedId);
  }, [playedId]);

  const title = record?.title.trim() || params.title?.trim() || t('gameReview.title');
  if (
    (params.id && !restored) ||
    (!params.id && params.savedId && !savedRestored) ||
    (wantsUserItem && (!userBooksRestored || userItemLoading))
  ) {
    return (
      <WoodScreen testID={ASO.screen.gameReview}>
        <Stack.Screen options={{ title }} />
        <ActivityIndicator size="large" style={{ flex: 1 }} />
      </WoodScreen>
    );
  }
  if (!startFen) {
    return (
      <WoodScreen testID={ASO.screen.gameReview}>
        <Stack.Screen options={{ title: t('gameReview.title') }} />
        <ThemedText style={styles.notFound}>{t('gameReview.notFound')}</ThemedText>
      </WoodScreen>
    );
  }
  return (
    <WoodScreen testID={ASO.screen.gameReview}>
      <Stack.Screen options={{ title }} />
      <ReviewBody
        key={`${startFen}|${record?.id ?? ''}|${params.tree?.length ?? 0}`}
        startFen={startFen}
        uciMoves={uciMoves}
        flipped={played?.humanSide === 'black'}
        tree={tree}
        path={path}
        onPathChange={setPath}
        title={title}
        gameInfo={userItem?.gameInfo}
      />
    </WoodScreen>
  );
}

function ReviewBody(props: {
  startFen: string;
  uciMoves: readonly string[];
  flipped: boolean;
  tree: MoveTreeNode[] | null;
  path: number[];
  onPathChange: (path: number[]) => void;
  title: string;
  gameInfo?: GameInfo;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const mode = useThemeMode();
  const { format } = useLocalizedNotation();
  const { width, height } = useWindowDimensions();
  const review = useGameReview({ startFen: props.startFen, uciMoves: props.uciMoves });
  const stepsCount = review.steps.length;
  const [ply, setPlyRaw] = useState(0);
  const [showBetter, setShowBetter] = useState(false);
  const [betterStep, setBetterStep] = useState(0);
  const setPly = (p: number) => {
    setPlyRaw(Math.max(0, Math.min(stepsCount, p)));
    setShowBetter(false);
    setBetterStep(0);
  };
  useEffect(() => {
    if (ply > stepsCount) setPlyRaw(stepsCount);
  }, [ply, stepsCount]);

  const moveReview: MoveReview | null = ply > 0 ? (review.reviews[ply - 1] ?? null) : null;
  const wide = isWideViewerLayout(width);
  const boardSize = reviewBoardSize(width, height, wide);

  let board: Board | undefined = review.boards[ply];
  let lastMove: Move | undefined = ply > 0 ? review.steps[ply - 1]?.move : undefined;
  let arrows: { move: { from: Move['from']; to: Move['to'] }; color: string; label: string }[] = [];
  if (showBetter && moveReview?.bestLine.length) {
    const line = moveReview.bestLine;
    board = boardAfter(
      review.boards[ply - 1],
      line.slice(0, betterStep).map((s) => s.move),
    );
    lastMove = betterStep > 0 ? line[betterStep - 1].move : undefined;
    const next = line[betterStep];
    if (next)
      arrows = [
        {
          move: { from: next.move.from, to: next.move.to },
          color: MOVE_QUALITY_COLORS.best,
          label: format(next.notation),
        },
      ];
  }

  const tree = props.tree;
  const startSide: Side = sideFromFen(props.startFen) ?? 'red';
  const sideAtPly: Side = ply % 2 === 0 ? startSide : startSide === 'red' ? 'black' : 'red';
  const branchChoices = tree && !showBetter && board ? treeChoicesAt(tree, props.path.slice(0, ply)) : [];
  const branchArrows: { move: { from: Move['from']; to: Move['to'] }; color: string; label: string; index: number }[] =
    [];
  if (branchChoices.length > 1 && board) {
    branchChoices.forEach((node, i) => {
      const parsed = parseUciMove(node.uci);
      const piece = parsed ? board![parsed.from.row]?.[parsed.from.col] : null;
      if (parsed && piece && piece.side === sideAtPly) {
        branchArrows.push({
          move: { from: parsed.from, to: parsed.to },
          color: choiceArrowColor(i),
          label: formatTreeChoiceArrowLabel(i),
          index: i,
        });
      }
    });
    arrows = branchArrows;
  }
  const selectPath = (path: number[], nextPly: number) => {
    props.onPathChange(path);
    setPlyRaw(Math.min(nextPly, path.length));
    setShowBetter(false);
    setBetterStep(0);
  };
  const canExtend = !!tree && ply >= props.path.length && treeChoicesAt(tree, props.path).length === 1;
  const forward = () => {
    if (canExtend && tree) selectPath(extendPathMainline(tree, props.path, 0), ply + 1);
    else setPly(ply + 1);
  };
  const comment = tree ? commentAtPly(tree, props.path, ply) : undefined;
  const share = useBoardShare('game_review');
  const shareBoard = () =>
    share.share(
      board ? <XiangqiBoard board={board} size={360} lastMove={lastMove} flipped={props.flipped} /> : null,
      props.title,
    );
  const value = review.evalsRed[ply] ?? null;
  // The better line, the comment, the chart and the move list: under the board,
  // or beside it on a wide window.
  const side = (
    <>
      {moveReview?.bestMove ? (
        <View style={{ gap: Spacing.two }}>
          <Pressable
            accessibilityRole="button"
            onPress={() => {
              setShowBetter((s) => !s);
              setBetterStep(0);
            }}
            style={[styles.betterButton, { borderColor: accent.primary, backgroundColor: accent.surface }]}
            testID="review.better"
          >
            <ThemedText type="smallBold" style={{ color: accent.primary }}>
              {t(showBetter ? 'gameReview.hideHint' : 'gameReview.suggestBetter')}
            </ThemedText>
          </Pressable>
          {showBetter ? (
            <View style={{ gap: Spacing.one }}>
              <ThemedText type="small" themeColor="textSecondary">
                {t('gameReview.bestLineCaption')}
              </ThemedText>
              <View style={styles.chips}>
                {moveReview.bestLine.map((step, i) => (
                  <Pressable
                    // biome-ignore lint/suspicious/noArrayIndexKey: a step is its place in the line.
                    key={i}
                    onPress={() => setBetterStep(betterStep === i + 1 ? 0 : i + 1)}
                    style={[
                      styles.moveChip,
                      { borderColor: theme.backgroundSelected },
                      betterStep === i + 1 && { backgroundColor: theme.backgroundSelected },
                    ]}
                  >
                    <ThemedText type="small">
                      {`${Math.floor((ply - 1 + i) / 2) + 1}${step.move.side === 'red' ? '.' : '…'} ${format(step.notation)}`}
                    </ThemedText>
                  </Pressable>
                ))}
              </View>
            </View>
          ) : null}
        </View>
      ) : (
        // The button's room stays on moves without a better line, so stepping through the game never moves
        // the chart and the moves below under the pointer.
        <View style={[styles.betterButton, styles.betterRoom]} aria-hidden testID="review.better-room">
          <ThemedText type="smallBold"> </ThemedText>
        </View>
      )}
      <GameInfoCard info={props.gameInfo} />
      {comment ? (
        <Card>
          <ThemedText type="smallBold">{t('gameReview.comment')}</ThemedText>
          <ThemedText type="small">{comment}</ThemedText>
        </Card>
      ) : null}
      <EvalChart evals={review.evalsRed} ply={ply} onSelectPly={setPly} />
      <View style={styles.chips} testID={ASO.moveList}>
        {review.reviews.map((r) => {
          const current = r.index + 1 === ply;
          return (
            <Pressable
              key={r.index}
              accessibilityRole="button"
              onPress={() => setPly(r.index + 1)}
              style={[
                styles.moveChip,
                { borderColor: theme.backgroundSelected },
                current && { backgroundColor: theme.backgroundSelected },
              ]}
            >
              <Dot color={r.quality ? MOVE_QUALITY_COLORS[r.quality] : theme.textSecondary} size={8} />
              <ThemedText type="small">{`${moveNumberLabel(r.index, r.side)} ${format(r.notation)}`}</ThemedText>
            </Pressable>
          );
        })}
      </View>
      {tree ? (
        <TreeBranchList
          tree={tree}
          path={props.path}
          ply={ply}
          boards={review.boards}
          formatNotation={format}
          onSelectPath={selectPath}
        />
      ) : null}
    </>
  );

  return (
    <SteadyScrollView contentContainerStyle={styles.scroll}>
      <Stack.Screen
        options={{
          headerRight: () => <ShareBoardButton onShare={shareBoard} busy={share.busy} testID="review.share" />,
        }}
      />
      {share.card}
      <View style={wide ? styles.wideRow : null}>
        <View style={[styles.inner, { width: boardSize }]}>
          {/* Status messages come and go inside a slot of their own: the board below never moves. */}
          <BannerSlot height={REVIEW_BANNER_SLOT} testID="review.banners">
            <EngineBootBanner
              isBooting={review.status === 'starting'}
              errorMessage={review.status === 'error' ? review.errorMessage : null}
            />
            {review.status === 'analyzing' ? (
              <View style={[styles.pill, { backgroundColor: theme.backgroundElement }]} testID="review.analyzing">
                <ActivityIndicator size="small" />
                <ThemedText type="small">
                  {t('gameReview.analyzing', { done: review.analyzedCount, total: review.totalPositions })}
                </ThemedText>
              </View>
            ) : null}
            {review.status === 'error' && !review.errorMessage ? (
              <ThemedText type="small">{t('gameReview.engineError')}</ThemedText>
            ) : null}
            {review.status === 'done' ? <View testID={ASO.gameReviewDone} /> : null}
          </BannerSlot>
          {board ? (
            <XiangqiBoard
              board={board}
              size={boardSize}
              lastMove={lastMove}
              flipped={props.flipped}
              choiceArrows={arrows}
              onChoicePress={
                branchArrows.length
                  ? (index) => {
                      const choice = branchArrows[index]?.index;
                      if (choice !== undefined && tree)
                        selectPath(extendPathMainline(tree, props.path.slice(0, ply), choice), ply + 1);
                    }
                  : undefined
              }
              testID={ASO.board}
            />
          ) : null}
          <View style={styles.statusLine}>
            <ThemedText type="smallBold" testID="review.eval">
              {evalStatusText(value, t)}
            </ThemedText>
            {moveReview?.quality ? (
              <View style={[styles.chip, { backgroundColor: qualityChipColors(moveReview.quality, mode).background }]}>
                <ThemedText type="smallBold" style={{ color: qualityChipColors(moveReview.quality, mode).text }}>
                  {t(qualityLabelKey(moveReview.quality)) +
                    (moveReview.cpLoss !== null && moveReview.cpLoss >= 30
                      ? ` · -${pawnsText(moveReview.cpLoss)}`
                      : '')}
                </ThemedText>
              </View>
            ) : null}
          </View>
          <View style={styles.nav}>
            <NavButton
              label="‹"
              a11y={t('cuc.controls.prevMove')}
              testID="review.back"
              disabled={ply === 0}
              onPress={() => setPly(ply - 1)}
            />
            <ThemedText type="smallBold" testID="review.ply">{`${ply}/${stepsCount}`}</ThemedText>
            <NavButton
              label="›"
              a11y={t('cuc.controls.nextMove')}
              testID="review.forward"
              disabled={ply >= stepsCount && !canExtend}
              onPress={forward}
            />
          </View>
          {wide ? null : side}
        </View>
        {wide ? (
          <View style={[styles.inner, styles.side]} testID="review.side">
            {side}
          </View>
        ) : null}
      </View>
    </SteadyScrollView>
  );
}

/** Height kept for the engine's start, analysis and error messages above the board. */
const REVIEW_BANNER_SLOT = ms(40);
/** Width of the column beside the board on a wide window. */
const REVIEW_SIDE_WIDTH = 360;

/**
 * The board's size: on a narrow window the column's width with room below for
 * the status line and controls; on a wide one the height left beside the
 * side column, above the status line and the controls.
 */
function reviewBoardSize(width: number, height: number, wide: boolean): number {
  if (!wide)
    return Math.max(
      220,
      Math.floor(
        Math.min(Math.min(width, MaxContentWidth) - 2 * Spacing.three, ((height - 56 - ms(240)) * 9) / 10, 560),
      ),
    );
  // The header, the slot, the status line, the controls, the gaps between them and the page's padding.
  const chrome = 64 + REVIEW_BANNER_SLOT + ms(28) + ms(36) + 3 * Spacing.two + 2 * Spacing.three;
  return Math.max(220, fitBoardSize(width - REVIEW_SIDE_WIDTH - 3 * Spacing.three, height - chrome, 680));
}

function NavButton(props: { label: string; a11y: string; testID: string; disabled: boolean; onPress: () => void }) {
  const theme = useTheme();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={props.a11y}
      disabled={props.disabled}
      onPress={props.onPress}
      testID={props.testID}
      style={[
        styles.navButton,
        {
          backgroundColor: theme.backgroundElement,
          borderColor: theme.backgroundSelected,
          opacity: props.disabled ? 0.4 : 1,
        },
      ]}
    >
      <ThemedText style={{ fontSize: ms(22), lineHeight: ms(26) }}>{props.label}</ThemedText>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  scroll: { alignItems: 'center', paddingVertical: Spacing.two },
  inner: { gap: Spacing.two },
  wideRow: { flexDirection: 'row', alignItems: 'flex-start', gap: Spacing.three },
  // Level with the board's top edge, below the board's message slot.
  side: { width: REVIEW_SIDE_WIDTH, paddingTop: REVIEW_BANNER_SLOT + Spacing.two },
  notFound: { textAlign: 'center', marginTop: Spacing.five },
  pill: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.two,
    alignSelf: 'center',
    borderRadius: 999,
    paddingVertical: Spacing.one,
    paddingHorizontal: Spacing.three,
  },
  statusLine: {
    flexDirection: 'row',
    flexWrap: 'wrap',
    alignItems: 'center',
    gap: Spacing.two,
    justifyContent: 'center',
  },
  chip: { borderRadius: 999, paddingVertical: Spacing.half, paddingHorizontal: Spacing.two },
  nav: { flexDirection: 'row', alignItems: 'center', justifyContent: 'center', gap: Spacing.three },
  navButton: {
    width: ms(44),
    height: ms(36),
    borderRadius: Spacing.two,
    borderWidth: 1,
    alignItems: 'center',
    justifyContent: 'center',
  },
  betterButton: { borderWidth: 1, borderRadius: Spacing.three, paddingVertical: Spacing.one, alignItems: 'center' },
  betterRoom: { borderColor: 'transparent' },
  chips: { flexDirection: 'row', flexWrap: 'wrap', gap: Spacing.one },
  moveChip: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.one,
    borderWidth: 1,
    borderRadius: Spacing.two,
    paddingVertical: Spacing.half,
    paddingHorizontal: Spacing.two,
  },
});
