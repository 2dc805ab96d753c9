// The pair of red and black buttons that choose which sides the user plays.
import { Pressable, StyleSheet, View } from 'react-native';
import { Spacing, ThemedText, useBoardPalette } from '../platform/themeKit';
import { PieceGlyph } from '../board/PieceGlyph';
import type { Side } from '../xiangqi/board';
import type { HumanSides } from './solutionLine';

export function SolveSideToggles({
  sides,
  onToggle,
  label,
  redLabel,
  blackLabel,
}: {
  sides: HumanSides;
  onToggle: (side: Side) => void;
  label?: string;
  redLabel: string;
  blackLabel: string;
}) {
  const palette = useBoardPalette();
  return (
    <View>
      {label ? (
        <ThemedText type="small" themeColor="textSecondary" style={styles.caption}>
          {label.toLocaleUpperCase()}
        </ThemedText>
      ) : null}
      <View style={styles.pair}>
        {(['red', 'black'] as const).map((side) => {
          const on = sides[side];
          const colour = side === 'red' ? palette.red : palette.black;
          return (
            <Pressable
              key={side}
              accessibilityRole="button"
              accessibilityLabel={side === 'red' ? redLabel : blackLabel}
              accessibilityState={{ selected: on }}
              testID={`solve.side.${side}`}
              onPress={() => onToggle(side)}
              style={({ pressed }) => [
                styles.button,
                on
                  ? { backgroundColor: palette.pieceFace, borderColor: colour, borderWidth: 2 }
                  : {
                      backgroundColor: palette.frame,
                      borderColor: palette.frameDark,
                      borderWidth: StyleSheet.hairlineWidth,
                    },
                { opacity: pressed ? 0.7 : 1 },
              ]}
            >
              <PieceGlyph type="Tg" side={side} size={36} />
            </Pressable>
          );
        })}
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  caption: { letterSpacing: 1.2, marginBottom: Spacing.half },
  pair: { flexDirection: 'row', gap: Spacing.one },
  button: { width: 48, height: 48, borderRadius: 12, alignItems: 'center', justifyContent: 'center' },
});
