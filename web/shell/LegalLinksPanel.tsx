import { Pressable, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { ThemedText } from '../platform/ThemedText';
import { Spacing, woodPanelChrome } from '../platform/theme';
import { ms } from '../platform/scale';
import { useTheme } from '../platform/useTheme';
import {
  legalLocaleFromLanguage,
  licensesUrl,
  openExternalUrl,
  privacyPolicyUrl,
  termsOfUseUrl,
} from '../platform/links';

const ROWS = [
  { key: 'legal.privacyPolicy', url: privacyPolicyUrl },
  { key: 'legal.termsOfUse', url: termsOfUseUrl },
  { key: 'legal.openSourceLicenses', url: licensesUrl },
] as const;

export function LegalLinksPanel() {
  const { t, i18n } = useTranslation();
  const theme = useTheme();
  const locale = legalLocaleFromLanguage(i18n.language ?? 'vi');
  return (
    <View style={[styles.panel, woodPanelChrome(theme)]}>
      {ROWS.map((row) => (
        <Pressable
          key={row.key}
          accessibilityRole="link"
          onPress={() => void openExternalUrl(row.url(locale)).catch(() => {})}
          style={({ pressed }) => [styles.row, { opacity: pressed ? 0.6 : 1 }]}
        >
          <ThemedText style={styles.label}>{t(row.key)}</ThemedText>
          <Ionicons name="chevron-forward" size={18} color={theme.textSecondary} />
        </Pressable>
      ))}
    </View>
  );
}

const styles = StyleSheet.create({
  panel: { borderRadius: 14, borderWidth: StyleSheet.hairlineWidth, padding: Spacing.two, gap: Spacing.one },
  row: {
    minHeight: 48,
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'space-between',
    paddingHorizontal: Spacing.two,
  },
  label: { fontSize: ms(16) },
});
