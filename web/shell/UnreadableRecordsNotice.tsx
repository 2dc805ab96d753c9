// Tells the person, once, that saved data could not be read at start: which
// part, and whether a copy was kept (the part then starts afresh) or the text
// was left alone (changes to that part are then not saved this session).
import { Pressable, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { useUnreadableRecords } from '../platform/storage/unreadableRecords';
import { Spacing, ThemedText } from '../platform/themeKit';
import { useTheme } from '../platform/useTheme';

export function UnreadableRecordsNotice() {
  const { t } = useTranslation();
  const theme = useTheme();
  const records = useUnreadableRecords((s) => s.records);
  const dismiss = useUnreadableRecords((s) => s.dismiss);
  if (records.length === 0) return null;
  return (
    <View
      style={[styles.banner, { backgroundColor: theme.backgroundElement, borderColor: theme.backgroundSelected }]}
      testID="storage.unreadable"
      accessibilityRole="alert"
    >
      {records.map((r) => (
        <ThemedText key={r.key} type="small" style={styles.text}>
          {t(r.kept ? 'common.unreadableKept' : 'common.unreadableLeft', { name: r.key })}
        </ThemedText>
      ))}
      <Pressable testID="storage.unreadable.dismiss" accessibilityRole="button" onPress={dismiss} style={styles.button}>
        <ThemedText type="smallBold">{t('common.dismiss')}</ThemedText>
      </Pressable>
    </View>
  );
}

const styles = StyleSheet.create({
  banner: {
    position: 'absolute',
    left: Spacing.three,
    right: Spacing.three,
    bottom: Spacing.three,
    zIndex: 100,
    padding: Spacing.three,
    borderRadius: 12,
    borderWidth: 2,
    gap: Spacing.two,
    boxShadow: '0 4px 16px rgba(0, 0, 0, 0.25)',
  },
  text: { textAlign: 'center' },
  button: { alignSelf: 'center', paddingHorizontal: Spacing.four, paddingVertical: Spacing.two, minHeight: 36 },
});
