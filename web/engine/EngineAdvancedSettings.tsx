// The advanced engine panel: threads, hash, hint lines and depth, each a
// stepper that starts at "automatic". It edits the caller's working copy;
// storing it is the caller's business.
import { useMemo, useState } from 'react';
import { Pressable, StyleSheet, View } from 'react-native';
import Ionicons from '@expo/vector-icons/Ionicons';
import { useTranslation } from 'react-i18next';

import { ThemedText } from '../platform/ThemedText';
import { Spacing } from '../platform/theme';
import { useTheme } from '../platform/useTheme';
import { DEFAULT_ENGINE_SETTINGS, hasCustomEngineSettings, type EngineSettings } from './engineSettings';
import { engineSettingRows, optionIndex, stepOption } from './engineSettingRows';
import { pikafishHostInfo } from './pikafishUciOptions';

export interface EngineAdvancedSettingsProps {
  value: EngineSettings;
  onChange: (next: EngineSettings) => void;
}

export function EngineAdvancedSettings({ value, onChange }: EngineAdvancedSettingsProps) {
  const { t } = useTranslation();
  const theme = useTheme();
  const [open, setOpen] = useState(() => hasCustomEngineSettings(value));
  const rows = useMemo(() => engineSettingRows(pikafishHostInfo()), []);
  const custom = hasCustomEngineSettings(value);

  return (
    <View style={[styles.card, { backgroundColor: theme.backgroundElement }]} testID="engine.advanced">
      <Pressable
        accessibilityRole="button"
        accessibilityState={{ expanded: open }}
        onPress={() => setOpen((o) => !o)}
        style={styles.header}
        testID="engine.advanced.toggle"
      >
        <View style={styles.headerText}>
          <ThemedText type="smallBold">{t('play.engineAdvanced')}</ThemedText>
          <ThemedText type="small" themeColor="textSecondary">
            {t('play.engineAdvancedHint')}
          </ThemedText>
        </View>
        <Ionicons name={open ? 'chevron-up' : 'chevron-down'} size={18} color={theme.text} />
      </Pressable>
      {open ? (
        <View style={styles.rows}>
          {rows.map((row) => {
            const current = value[row.field];
            const index = optionIndex(row.options, current);
            const shown = row.display(row.options[index]);
            const name = t(row.labelKey);
            const set = (delta: -1 | 1) => onChange({ ...value, [row.field]: stepOption(row.options, current, delta) });
            return (
              <View key={row.field} style={styles.row} testID={`engine.advanced.${row.field}`}>
                <View style={styles.rowText}>
                  <ThemedText type="small">{name}</ThemedText>
                  <ThemedText type="small" themeColor="textSecondary">
                    {t(row.hintKey)}
                  </ThemedText>
                </View>
                <View style={styles.stepper}>
                  <StepButton
                    icon="remove"
                    label={t('play.engineDecrease', { name })}
                    disabled={index === 0}
                    onPress={() => set(-1)}
                    testID={`engine.advanced.${row.field}.decrease`}
                  />
                  <ThemedText type="smallBold" style={styles.value} testID={`engine.advanced.${row.field}.value`}>
                    {shown.key ? t(shown.key, shown.params) : shown.text}
                  </ThemedText>
                  <StepButton
                    icon="add"
                    label={t('play.engineIncrease', { name })}
                    disabled={index === row.options.length - 1}
                    onPress={() => set(1)}
                    testID={`engine.advanced.${row.field}.increase`}
                  />
                </View>
              </View>
            );
          })}
          {custom ? (
            <Pressable
              accessibilityRole="button"
              onPress={() => onChange({ ...DEFAULT_ENGINE_SETTINGS })}
              style={styles.reset}
              testID="engine.advanced.reset"
            >
              <ThemedText type="linkPrimary">{t('play.engineReset')}</ThemedText>
            </Pressable>
          ) : null}
        </View>
      ) : null}
    </View>
  );
}

function StepButton(props: {
  icon: 'add' | 'remove';
  label: string;
  disabled: boolean;
  onPress: () => void;
  testID: string;
}) {
  const theme = useTheme();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={props.label}
      accessibilityState={{ disabled: props.disabled }}
      disabled={props.disabled}
      onPress={props.onPress}
      style={[styles.stepButton, { borderColor: theme.textSecondary, opacity: props.disabled ? 0.35 : 1 }]}
      testID={props.testID}
    >
      <Ionicons name={props.icon} size={16} color={theme.text} />
    </Pressable>
  );
}

const styles = StyleSheet.create({
  card: { borderRadius: 12, padding: Spacing.three, gap: Spacing.two, alignSelf: 'stretch' },
  header: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two },
  headerText: { flex: 1, gap: 2 },
  rows: { gap: Spacing.three, marginTop: Spacing.two },
  row: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two },
  rowText: { flex: 1, gap: 2 },
  stepper: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two },
  stepButton: {
    width: 30,
    height: 30,
    borderRadius: 15,
    borderWidth: 1,
    alignItems: 'center',
    justifyContent: 'center',
  },
  value: { minWidth: 84, textAlign: 'center' },
  reset: { alignSelf: 'flex-start', paddingVertical: Spacing.one },
});
