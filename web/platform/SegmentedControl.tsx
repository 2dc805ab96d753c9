import { Pressable, StyleSheet, View } from 'react-native';
import { ThemedText } from './ThemedText';
import { Spacing } from './theme';
import { useTheme } from './useTheme';

export type Segment<V extends string> = { value: V; label: string; accessibilityLabel?: string; testID?: string };

/** The segmented row used by the theme and language controls. */
export function SegmentedControl<V extends string>({
  segments,
  selected,
  onSelect,
  embedded,
  labelSize,
  wrap,
}: {
  segments: readonly Segment<V>[];
  selected: V;
  onSelect: (value: V) => void;
  embedded?: boolean;
  labelSize: number;
  wrap?: boolean;
}) {
  const theme = useTheme();
  return (
    <View
      accessibilityRole="tablist"
      style={[
        styles.track,
        { backgroundColor: theme.backgroundSelected, marginTop: embedded ? 0 : Spacing.two },
        wrap ? styles.wrap : null,
      ]}
    >
      {segments.map((seg) => {
        const isSelected = seg.value === selected;
        return (
          <Pressable
            key={seg.value}
            testID={seg.testID}
            accessibilityRole="tab"
            accessibilityLabel={seg.accessibilityLabel}
            accessibilityState={{ selected: isSelected }}
            aria-selected={isSelected}
            onPress={() => onSelect(seg.value)}
            style={({ pressed }) => [
              styles.segment,
              isSelected ? { backgroundColor: theme.background } : null,
              !isSelected && pressed ? { opacity: 0.7 } : null,
            ]}
          >
            <ThemedText
              themeColor={isSelected ? 'text' : 'textSecondary'}
              style={[styles.label, { fontSize: labelSize, lineHeight: labelSize * 1.3 }]}
            >
              {seg.label}
            </ThemedText>
          </Pressable>
        );
      })}
    </View>
  );
}

const styles = StyleSheet.create({
  track: { flexDirection: 'row', borderRadius: Spacing.three, padding: Spacing.half, gap: Spacing.half },
  wrap: { flexWrap: 'wrap' },
  segment: {
    flex: 1,
    minHeight: 36,
    borderRadius: Spacing.two + Spacing.half,
    paddingVertical: Spacing.two,
    paddingHorizontal: Spacing.one,
    alignItems: 'center',
    justifyContent: 'center',
  },
  label: { textAlign: 'center', fontWeight: 600 },
});
