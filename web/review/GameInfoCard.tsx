// The game information of an imported game (players, date, event, site,
// round, result) as a card of the review screen; nothing when none is known.
import { StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { Spacing, ThemedText } from '../platform/themeKit';
import type { GameInfo } from '../xiangqi/importTree';
import { gameInfoRows } from './gameInfo';
import { Card } from '../play/playUi';

export function GameInfoCard({ info }: { info: GameInfo | null | undefined }) {
  const { t } = useTranslation();
  const rows = gameInfoRows(info, t);
  if (rows.length === 0) return null;
  return (
    <Card testID="review.gameInfo">
      <ThemedText type="smallBold">{t('gameReview.gameInfo')}</ThemedText>
      {rows.map((r) => (
        <View key={r.labelKey} style={styles.row}>
          <ThemedText type="small" themeColor="textSecondary" style={styles.label}>
            {t(r.labelKey)}
          </ThemedText>
          <ThemedText type="small" style={styles.value}>
            {r.value}
          </ThemedText>
        </View>
      ))}
    </Card>
  );
}

const styles = StyleSheet.create({
  row: { flexDirection: 'row', gap: Spacing.two },
  label: { width: 96 },
  value: { flex: 1 },
});
