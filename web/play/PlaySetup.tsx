// The choice of sides, level and coach: the first-time setup screen and the
// body of the settings dialog.
import { Pressable, StyleSheet, Switch, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import {
  ASO,
  Spacing,
  ThemedText,
  ms,
  sideColor,
  useBoardPalette,
  usePlayAccent,
  useTheme,
} from '../platform/themeKit';
import { EngineAdvancedSettings } from '../engine/EngineAdvancedSettings';
import type { EngineSettings } from '../engine/engineSettings';
import { PLAY_LEVELS, levelLabelKey } from './playLevels';
import type { EngineSides, Side } from './playPreferences';
import { AccentButton } from './playUi';
import { KING_GLYPH_LIGHT } from '../platform/colors';

export function EngineSideToggles(props: {
  sides: EngineSides;
  onToggle: (side: Side) => void;
  label?: string;
  compact?: boolean;
}) {
  const { t } = useTranslation();
  const palette = useBoardPalette();
  const accent = usePlayAccent();
  const theme = useTheme();
  return (
    <View style={styles.sideToggles}>
      {props.label ? (
        <ThemedText type="smallBold" style={{ marginRight: Spacing.one }}>
          {props.label}
        </ThemedText>
      ) : null}
      {(['red', 'black'] as const).map((side) => {
        const on = props.sides[side];
        const label = t(side === 'red' ? 'play.engineSideRed' : 'play.engineSideBlack');
        return (
          <Pressable
            key={side}
            accessibilityRole="switch"
            accessibilityLabel={label}
            accessibilityState={{ checked: on }}
            testID={`play.engine-side.${side}`}
            onPress={() => props.onToggle(side)}
            style={({ pressed }) => [
              styles.sideButton,
              props.compact && styles.sideButtonCompact,
              {
                borderColor: on ? accent.primary : theme.backgroundSelected,
                backgroundColor: on ? accent.primary + '22' : theme.backgroundElement,
                opacity: pressed ? 0.7 : 1,
              },
            ]}
          >
            <View style={[styles.king, { backgroundColor: sideColor(palette, side) }]}>
              <ThemedText style={styles.kingGlyph}>{side === 'red' ? '帥' : '將'}</ThemedText>
            </View>
            {props.compact ? null : (
              <ThemedText type="small" style={{ color: on ? theme.text : theme.textSecondary }}>
                {t(side === 'red' ? 'play.sideRed' : 'play.sideBlack')}
              </ThemedText>
            )}
          </Pressable>
        );
      })}
    </View>
  );
}

export function PlayDifficulty(props: { levelIndex: number; onChange: (index: number) => void; disabled: boolean }) {
  const { t } = useTranslation();
  const accent = usePlayAccent();
  const theme = useTheme();
  return (
    <View style={{ gap: Spacing.two }}>
      <ThemedText type="smallBold">{t('play.difficulty')}</ThemedText>
      <View style={[styles.levels, props.disabled && { opacity: 0.4 }]}>
        {PLAY_LEVELS.map((level, i) => {
          const selected = i === props.levelIndex;
          return (
            <Pressable
              key={level.suffix}
              accessibilityRole="radio"
              accessibilityState={{ selected, disabled: props.disabled }}
              disabled={props.disabled}
              testID={`play.level.${level.suffix}`}
              onPress={() => props.onChange(i)}
              style={[
                styles.level,
                {
                  borderColor: selected ? accent.primary : theme.backgroundSelected,
                  backgroundColor: selected ? accent.primary : theme.backgroundElement,
                },
              ]}
            >
              <ThemedText type="smallBold" style={{ color: selected ? accent.primaryFg : theme.text }}>
                {t(levelLabelKey(level.suffix))}
              </ThemedText>
            </Pressable>
          );
        })}
      </View>
    </View>
  );
}

export interface PlaySetupValues {
  sides: EngineSides;
  levelIndex: number;
  coach: boolean;
  engineSettings: EngineSettings;
}

export function PlaySetup(props: {
  title: string;
  subtitle: string;
  ratingLine?: string;
  values: PlaySetupValues;
  onChange: (values: PlaySetupValues) => void;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel?: () => void;
  compact?: boolean;
}) {
  const { t } = useTranslation();
  const accent = usePlayAccent();
  const { values, onChange } = props;
  const customDepth = values.engineSettings.depth;
  return (
    <View
      style={{ gap: props.compact ? Spacing.three : Spacing.four }}
      testID={props.compact ? undefined : ASO.play.setup}
    >
      <View style={{ gap: Spacing.one }}>
        <ThemedText type={props.compact ? 'default' : 'subtitle'} style={props.compact ? { fontWeight: 700 } : null}>
          {props.title}
        </ThemedText>
        <ThemedText type="small" themeColor="textSecondary">
          {props.subtitle}
        </ThemedText>
        {props.ratingLine ? <ThemedText type="smallBold">{props.ratingLine}</ThemedText> : null}
      </View>
      <View style={{ gap: Spacing.two }}>
        <ThemedText type="smallBold">{t('play.chooseSide')}</ThemedText>
        <EngineSideToggles
          sides={values.sides}
          onToggle={(side) => onChange({ ...values, sides: { ...values.sides, [side]: !values.sides[side] } })}
        />
      </View>
      <PlayDifficulty
        levelIndex={values.levelIndex}
        disabled={customDepth !== null}
        onChange={(levelIndex) => onChange({ ...values, levelIndex })}
      />
      {customDepth !== null ? (
        <ThemedText type="small" themeColor="textSecondary">
          {t('play.engineCustomDepthNote', { depth: customDepth })}
        </ThemedText>
      ) : null}
      <View style={styles.coachRow}>
        <View style={{ flex: 1 }}>
          <ThemedText type="smallBold">{t('play.coach')}</ThemedText>
          <ThemedText type="small" themeColor="textSecondary">
            {t('play.coachSubtitle')}
          </ThemedText>
        </View>
        <Switch
          accessibilityLabel={t('play.coach')}
          value={values.coach}
          onValueChange={(coach) => onChange({ ...values, coach })}
          trackColor={{ true: accent.primary, false: accent.border }}
        />
      </View>
      <EngineAdvancedSettings
        value={values.engineSettings}
        onChange={(engineSettings) => onChange({ ...values, engineSettings })}
      />
      <View style={styles.actions}>
        {props.onCancel ? (
          <AccentButton label={t('play.cancel')} emphasised={false} onPress={props.onCancel} style={{ flex: 1 }} />
        ) : null}
        <AccentButton
          label={props.confirmLabel}
          onPress={props.onConfirm}
          testID={props.compact ? 'play.apply' : ASO.play.start}
          style={{ flex: 1 }}
        />
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  sideToggles: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two, flexWrap: 'wrap' },
  sideButton: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.two,
    borderWidth: 2,
    borderRadius: Spacing.three,
    paddingVertical: Spacing.one,
    paddingHorizontal: Spacing.two,
  },
  sideButtonCompact: { paddingHorizontal: Spacing.one },
  king: { width: ms(28), height: ms(28), borderRadius: ms(14), alignItems: 'center', justifyContent: 'center' },
  kingGlyph: { color: KING_GLYPH_LIGHT, fontSize: ms(15), lineHeight: ms(18), fontWeight: 700 },
  levels: { flexDirection: 'row', flexWrap: 'wrap', gap: Spacing.two },
  level: {
    borderWidth: 1,
    borderRadius: Spacing.three,
    paddingVertical: Spacing.two,
    paddingHorizontal: Spacing.three,
    minWidth: ms(72),
    alignItems: 'center',
  },
  coachRow: { flexDirection: 'row', alignItems: 'center', gap: Spacing.three },
  actions: { flexDirection: 'row', gap: Spacing.two },
});
