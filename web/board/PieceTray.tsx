// The row of pieces the board editor places from.
import { memo, useState } from 'react';
import { Pressable, StyleSheet, useWindowDimensions, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { sideColor, Spacing, useBoardPalette } from '../platform/themeKit';
import type { PieceType, Side } from '../xiangqi/board';
import { MAX_CONTENT_WIDTH, pieceDiscSize, trayPieceSize } from './geometry';
import { PieceGlyph } from './PieceGlyph';

const TRAY_ORDER: readonly PieceType[] = ['S', 'T', 'M', 'X', 'P', 'C'];

type Props = {
  side: Side;
  remaining: Partial<Record<PieceType, number>>;
  selectedPiece: PieceType | null;
  onPressPiece: (piece: PieceType) => void;
  large?: boolean;
};

export const PieceTray = memo(function PieceTray({
  side,
  remaining,
  selectedPiece,
  onPressPiece,
  large = false,
}: Props) {
  const { t } = useTranslation();
  const palette = useBoardPalette();
  const window = useWindowDimensions();
  const [measured, setMeasured] = useState<number | null>(null);
  const gap = large ? Spacing.one : Spacing.half;
  const margin = large ? 4 : 3;
  const available = measured ?? Math.min(window.width, MAX_CONTENT_WIDTH) - 2 * Spacing.three;
  const size = trayPieceSize(available, gap, margin, large);
  const color = sideColor(palette, side);
  return (
    <View
      style={[styles.row, { gap }]}
      onLayout={(e) => setMeasured(e.nativeEvent.layout.width)}
      testID={`piece-tray-${side}`}
    >
      {TRAY_ORDER.map((type) => {
        const disabled = (remaining[type] ?? 0) <= 0;
        const selected = selectedPiece === type;
        const ring = pieceDiscSize(size) + 5;
        return (
          <Pressable
            key={type}
            disabled={disabled}
            accessibilityRole="button"
            accessibilityLabel={t(`board.pieceName.${type}`)}
            accessibilityState={{ disabled, selected }}
            onPress={() => onPressPiece(type)}
            style={({ pressed }) => [
              styles.button,
              { width: size + margin, height: size + margin, opacity: disabled ? 0.28 : pressed ? 0.7 : 1 },
            ]}
          >
            {selected ? (
              <View
                pointerEvents="none"
                style={{
                  position: 'absolute',
                  width: ring,
                  height: ring,
                  borderRadius: ring / 2,
                  borderWidth: 2.5,
                  borderColor: color,
                }}
              />
            ) : null}
            <PieceGlyph type={type} side={side} size={size} />
          </Pressable>
        );
      })}
    </View>
  );
});

const styles = StyleSheet.create({
  row: { flexDirection: 'row', justifyContent: 'center', alignItems: 'center' },
  button: { alignItems: 'center', justifyContent: 'center' },
});
