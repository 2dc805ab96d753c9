// The reader's row of controls, with the numbered branch chips above "next"
// while branches are offered.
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
  const theme = useTheme();
  const accent = usePlayAccent();
  return (
    <View style={styles.wrap}>
      {choices.length > 0 ? <BranchPickChips choices={choices} onPick={onPick} /> : null}
      <View style={styles.row}>
        {controls.map((c) => (
          <Pressable
            key={c.key}
            accessibilityRole="button"
            accessibilityLabel={c.label}
            aria-disabled={!!c.disabled}
            aria-pressed={c.toggle ? !!c.active : undefined}
            disabled={c.disabled}
            onPress={c.onPress}
            testID={c.testID}
            style={({ pressed }) => [
              styles.button,
              {
                borderColor: c.active ? accent.primary : theme.backgroundSelected,
                backgroundColor: c.active ? accent.primary : theme.backgroundElement,
              },
              { opacity: c.disabled ? 0.35 : pressed ? 0.7 : 1 },
            ]}
          >
            <Ionicons name={c.icon} size={22} color={c.active ? accent.primaryFg : theme.text} />
          </Pressable>
        ))}
      </View>
    </View>
  );
}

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
