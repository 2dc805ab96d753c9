// The history tab: the player's Elo with its nearest level, and every game
// played against the engine, each opening its review.
import { FlatList, Pressable, StyleSheet, View } from 'react-native';
import { useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { ASO, MaxContentWidth, Spacing, ThemedText, WoodScreen, ms, useTheme } from '../platform/themeKit';
import { usePlayHistoryStore } from '../play/playHistoryStore';
import { useMemo } from 'react';
import { eloChangeText, historyMoveCount, type PlayedGame } from '../play/playHistory';
import { isBookKey, QTB_SERIES_KEY } from '../content/bookRegistry';
import { localizeGameSourceLabel } from '../content/itemLocationLabels';
import { useCatalogOverlayBooks, useLibraryOverlay } from '../content/useOverlays';
import { levelForDepth, levelLabelKey, tierForElo, type GameOutcome } from '../play/playLevels';
import { Card, Dot } from '../play/playUi';
import { OUTCOME_COLORS } from '../platform/colors';

export const OUTCOME_COLOR: Readonly<Record<GameOutcome, string>> = OUTCOME_COLORS;

const OUTCOME_KEY: Readonly<Record<GameOutcome, string>> = {
  win: 'history.outcomeWin',
  draw: 'history.outcomeDraw',
  loss: 'history.outcomeLoss',
};

export function HistoryScreen() {
  const { t } = useTranslation();
  const games = usePlayHistoryStore((s) => s.games);
  const playerElo = usePlayHistoryStore((s) => s.playerElo);
  const tierLabel = t(levelLabelKey(tierForElo(playerElo)));
  // Source labels in the language on show: the catalogue overlays of the books games came from.
  const sourceBooks = useMemo(
    () =>
      games.flatMap((g) =>
        g.source && isBookKey(g.source.bookKey) && g.source.bookKey !== QTB_SERIES_KEY ? [g.source.bookKey] : [],
      ),
    [games],
  );
  const { overlays, locale } = useCatalogOverlayBooks(sourceBooks);
  const { overlay: library } = useLibraryOverlay();
  const sourceLabel = (game: PlayedGame) =>
    game.source ? localizeGameSourceLabel(game.source, overlays, library, locale, t) : '';
  return (
    <WoodScreen testID={ASO.screen.history}>
      <FlatList
        data={games}
        keyExtractor={(g) => g.id}
        extraData={[overlays, library, locale]}
        contentContainerStyle={styles.list}
        ListHeaderComponent={
          <View style={{ gap: Spacing.three, marginBottom: Spacing.three }}>
            <ThemedText type="subtitle">{t('history.title')}</ThemedText>
            <Card style={styles.eloCard}>
              <ThemedText type="small" themeColor="textSecondary">
                {t('history.yourElo')}
              </ThemedText>
              <ThemedText style={styles.elo} testID="history.elo">
                {playerElo}
              </ThemedText>
              <ThemedText type="smallBold">{tierLabel}</ThemedText>
            </Card>
          </View>
        }
        ListEmptyComponent={
          <View style={styles.empty}>
            <ThemedText style={{ fontSize: ms(40), lineHeight: ms(48) }}>♟</ThemedText>
            <ThemedText type="small" themeColor="textSecondary" style={{ textAlign: 'center' }}>
              {t('history.empty')}
            </ThemedText>
          </View>
        }
        renderItem={({ item }) => <HistoryRow game={item} source={sourceLabel(item)} />}
        ItemSeparatorComponent={() => <View style={{ height: Spacing.two }} />}
      />
    </WoodScreen>
  );
}

function HistoryRow({ game, source }: { game: PlayedGame; source: string }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const router = useRouter();
  const level = levelForDepth(game.depth);
  const levelText =
    game.customDepth || !level ? t('history.depthFallback', { depth: game.depth }) : t(levelLabelKey(level.suffix));
  const movesText = t('history.moveCount', { count: historyMoveCount(game.uciMoves.length) });
  const change = eloChangeText(game);
  const outcome = t(OUTCOME_KEY[game.outcome]);
  const label = [outcome, levelText, movesText, source, change].filter(Boolean).join(', ');
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      testID={ASO.historyRow}
      onPress={() => router.push({ pathname: '/game-review', params: { id: game.id } })}
      style={({ pressed }) => [
        styles.row,
        {
          backgroundColor: theme.backgroundElement,
          borderColor: theme.backgroundSelected,
          opacity: pressed ? 0.75 : 1,
        },
      ]}
    >
      <View style={{ flex: 1, gap: Spacing.half }}>
        <View style={styles.titleLine}>
          <Dot color={OUTCOME_COLOR[game.outcome]} />
          <ThemedText type="smallBold" style={{ color: OUTCOME_COLOR[game.outcome] }}>
            {outcome}
          </ThemedText>
        </View>
        <ThemedText type="small" themeColor="textSecondary">
          {`${levelText} · ${movesText}`}
        </ThemedText>
        {source ? (
          <ThemedText type="small" numberOfLines={1} testID="history.source">
            {source}
          </ThemedText>
        ) : null}
      </View>
      {change ? (
        <ThemedText type="smallBold" style={{ color: change.startsWith('+') ? OUTCOME_COLOR.win : OUTCOME_COLOR.loss }}>
          {change}
        </ThemedText>
      ) : null}
      <ThemedText style={{ fontSize: ms(22) }} themeColor="textSecondary">
        ›
      </ThemedText>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  list: { padding: Spacing.three, width: '100%', maxWidth: MaxContentWidth, alignSelf: 'center' },
  eloCard: { alignItems: 'center', gap: Spacing.half },
  elo: { fontSize: ms(36), lineHeight: ms(42), fontWeight: 700 },
  empty: { alignItems: 'center', gap: Spacing.two, paddingVertical: Spacing.five },
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.two,
    padding: Spacing.three,
    borderRadius: Spacing.three,
    borderWidth: 1,
  },
  titleLine: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two },
});
