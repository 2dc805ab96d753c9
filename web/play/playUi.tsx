// Small building blocks shared by the play, history and review screens.
import type { ReactNode } from 'react';
import { Pressable, StyleSheet, View, type StyleProp, type ViewStyle } from 'react-native';
import { ThemedText } from '../platform/ThemedText';
import { Spacing } from '../platform/theme';
import { ms } from '../platform/scale';
import { usePlayAccent, useTheme } from '../platform/useTheme';

export function AccentButton(props: {
  label: string;
  onPress: () => void;
  disabled?: boolean;
  emphasised?: boolean;
  testID?: string;
  style?: StyleProp<ViewStyle>;
}) {
  const accent = usePlayAccent();
  const theme = useTheme();
  const emphasised = props.emphasised ?? true;
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={props.label}
      accessibilityState={{ disabled: !!props.disabled }}
      disabled={props.disabled}
      onPress={props.onPress}
      testID={props.testID}
      style={({ pressed }) => [
        styles.button,
        emphasised
          ? { backgroundColor: pressed ? accent.primaryPressed : accent.primary, borderColor: accent.primary }
          : { backgroundColor: accent.surface, borderColor: accent.border },
        props.disabled && { opacity: 0.45 },
        props.style,
      ]}
    >
      <ThemedText type="smallBold" style={{ color: emphasised ? accent.primaryFg : theme.text, textAlign: 'center' }}>
        {props.label}
      </ThemedText>
    </Pressable>
  );
}

export function Card(props: { children: ReactNode; style?: StyleProp<ViewStyle>; testID?: string }) {
  const theme = useTheme();
  return (
    <View
      testID={props.testID}
      style={[
        styles.card,
        { backgroundColor: theme.backgroundElement, borderColor: theme.backgroundSelected },
        props.style,
      ]}
    >
      {props.children}
    </View>
  );
}

export function Dot({ color, size = 10 }: { color: string; size?: number }) {
  return <View style={{ width: size, height: size, borderRadius: size / 2, backgroundColor: color }} />;
}

/** Pawns with one decimal, e.g. 250 → "2.5". */
export function pawnsText(cp: number): string {
  return (Math.abs(cp) / 100).toFixed(1);
}

const styles = StyleSheet.create({
  button: {
    minHeight: ms(40),
    paddingHorizontal: Spacing.three,
    paddingVertical: Spacing.two,
    borderRadius: Spacing.three,
    borderWidth: 1,
    alignItems: 'center',
    justifyContent: 'center',
  },
  card: {
    borderRadius: Spacing.three,
    borderWidth: 1,
    padding: Spacing.three,
    gap: Spacing.two,
  },
});
