// The reader's row of controls, with the numbered branch chips above "next"
// while branches are offered.
import { memo } from 'react';
import { Pressable, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { ASO, Spacing, ThemedText, choiceArrowColor, usePlayAccent, useTheme } from '../platform/themeKit';
import type { ChoiceArrow } from '../xiangqi/lineTree';
import { ON_COLOR_TEXT } from '../platform/colors';

type IconName = React.ComponentProps<typeof Ionicons>['name'];

export function BranchPickChips({
  choices,
  onPick,
}: {
  choices: readonly ChoiceArrow[];
  onPick: (index: number) => void;
}) {
  const { t } = useTranslation();
  return (
    <View style={styles.chips} testID={ASO.cucControl.nextChoice}>
      {choices.map((c, i) => (
        <Pressable
          // biome-ignore lint/suspicious/noArrayIndexKey: a chip is numbered by its place in the list.
          key={i}
          accessibilityRole="button"
          accessibilityLabel={t('cuc.controls.pickVariant', { n: i + 1 })}
          onPress={() => onPick(i)}
          testID={`reader.chip.${i + 1}`}
          style={({ pressed }) => [
            styles.chip,
            { backgroundColor: choiceArrowColor(c.colorIndex), opacity: pressed ? 0.7 : 1 },
          ]}
        >
          <ThemedText style={styles.chipText}>{i + 1}</ThemedText>
        </Pressable>
      ))}
    </View>
  );
}

/** The chips float above the controls while a choice is awaited. */
export const BranchPickTooltip = BranchPickChips;

export type ControlSpec = {
  key: string;
  icon: IconName;
  label: string;
  onPress: () => void;
  disabled?: boolean;
  active?: boolean;
  /** A switch (auto-play): its pressed state is announced. */
  toggle?: boolean;
  testID: string;
};

export function CucControls({
  controls,
  choices,
  onPick,
}: {
  controls: readonly ControlSpec[];
  choices: readonly ChoiceArrow[];
  onPick: (index: number) => void;
}) {
  return (
    <View style={styles.wrap}>
      {choices.length > 0 ? <BranchPickChips choices={choices} onPick={onPick} /> : null}
      <View style={styles.row}>
        {controls.map((c) => (
          <ControlButton
            key={c.key}
            icon={c.icon}
            label={c.label}
            onPress={c.onPress}
            disabled={c.disabled}
            active={c.active}
            toggle={c.toggle}
            testID={c.testID}
          />
        ))}
      </View>
    </View>
  );
}

/** One button; drawn again only when its own look or handler changes, not with its neighbours. */
const ControlButton = memo(function ControlButton({
  icon,
  label,
  onPress,
  disabled,
  active,
  toggle,
  testID,
}: Omit<ControlSpec, 'key'>) {
  const theme = useTheme();
  const accent = usePlayAccent();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      aria-disabled={!!disabled}
      aria-pressed={toggle ? !!active : undefined}
      disabled={disabled}
      onPress={onPress}
      testID={testID}
      style={({ pressed }) => [
        styles.button,
        {
          borderColor: active ? accent.primary : theme.backgroundSelected,
          backgroundColor: active ? accent.primary : theme.backgroundElement,
        },
        { opacity: disabled ? 0.35 : pressed ? 0.7 : 1 },
      ]}
    >
      <Ionicons name={icon} size={22} color={active ? accent.primaryFg : theme.text} />
    </Pressable>
  );
});

const styles = StyleSheet.create({
  wrap: { gap: Spacing.one, alignItems: 'center' },
  row: { flexDirection: 'row', flexWrap: 'wrap', justifyContent: 'center', gap: Spacing.one },
  button: { width: 44, height: 40, borderRadius: 10, borderWidth: 1, alignItems: 'center', justifyContent: 'center' },
  chips: { flexDirection: 'row', gap: Spacing.one, justifyContent: 'center' },
  chip: {
    minWidth: 30,
    height: 30,
    borderRadius: 15,
    alignItems: 'center',
    justifyContent: 'center',
    paddingHorizontal: 6,
  },
  chipText: { color: ON_COLOR_TEXT, fontWeight: '700' },
});
