import { Pressable, StyleSheet, Switch, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { ThemedText } from '../platform/ThemedText';
import { ONBOARDING_ACCENT, Spacing } from '../platform/theme';
import { ms } from '../platform/scale';
import { useTheme } from '../platform/useTheme';
import { trackPreferenceChange } from '../platform/analytics';
import { useFeedbackPreferenceStore } from '../platform/feedbackPreferenceStore';

function SwitchRow({
  title,
  hint,
  value,
  onChange,
}: {
  title: string;
  hint: string;
  value: boolean;
  onChange: (v: boolean) => void;
}) {
  const theme = useTheme();
  return (
    <Pressable
      accessibilityRole="switch"
      accessibilityLabel={`${title}. ${hint}`}
      accessibilityState={{ checked: value }}
      aria-checked={value}
      onPress={() => onChange(!value)}
      style={styles.row}
    >
      <View style={styles.texts}>
        <ThemedText style={styles.title}>{title}</ThemedText>
        <ThemedText themeColor="textSecondary" style={styles.hint}>
          {hint}
        </ThemedText>
      </View>
      <Switch
        value={value}
        onValueChange={onChange}
        trackColor={{ false: theme.backgroundSelected, true: ONBOARDING_ACCENT }}
        thumbColor={theme.background}
        {...({ activeThumbColor: theme.background } as object)}
      />
    </Pressable>
  );
}

export function FeedbackPreferencePanel() {
  const { t } = useTranslation();
  const theme = useTheme();
  const soundEnabled = useFeedbackPreferenceStore((s) => s.soundEnabled);
  const hapticsEnabled = useFeedbackPreferenceStore((s) => s.hapticsEnabled);
  const setSound = useFeedbackPreferenceStore((s) => s.setSoundEnabled);
  const setHaptics = useFeedbackPreferenceStore((s) => s.setHapticsEnabled);
  return (
    <View>
      <SwitchRow
        title={t('explore.sound')}
        hint={t('explore.soundHint')}
        value={soundEnabled}
        onChange={(v) => {
          trackPreferenceChange('sound', v ? 'on' : 'off');
          setSound(v);
        }}
      />
      <View style={[styles.divider, { backgroundColor: theme.backgroundSelected }]} />
      <SwitchRow
        title={t('explore.haptics')}
        hint={t('explore.hapticsHint')}
        value={hapticsEnabled}
        onChange={(v) => {
          trackPreferenceChange('haptics', v ? 'on' : 'off');
          setHaptics(v);
        }}
      />
    </View>
  );
}

const styles = StyleSheet.create({
  row: { flexDirection: 'row', alignItems: 'center', gap: Spacing.three, padding: Spacing.two, minHeight: 52 },
  texts: { flex: 1, gap: 2 },
  title: { fontSize: ms(16), fontWeight: 600 },
  hint: { fontSize: ms(13), lineHeight: ms(18) },
  divider: { height: StyleSheet.hairlineWidth, marginHorizontal: Spacing.two },
});
