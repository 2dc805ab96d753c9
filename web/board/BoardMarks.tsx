// What the board draws over its squares: arrows, rings, markers, the check
// ring and banner, and the victory overlay.
import { memo, useState } from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { BOARD_PALETTE, moveArrowColor, sideColor, useBoardPalette } from '../platform/themeKit';
import type { Side } from '../xiangqi/board';
import { arrowShape } from './arrows';
import { pieceDiscSize } from './geometry';
import { PieceGlyph } from './PieceGlyph';
import { CJK_SERIF_FAMILY } from './cjkFont';
import { SHADOW_BLACK } from '../platform/colors';

type ArrowProps = {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  color: string;
  pieceSize: number;
  hint?: boolean;
  sketch?: boolean;
  trimStart?: boolean;
};

/** A bar of the given thickness from (x, y), `length` long, turned by `angle` degrees. */
function Bar({
  x,
  y,
  length,
  thickness,
  angle,
  color,
}: {
  x: number;
  y: number;
  length: number;
  thickness: number;
  angle: number;
  color: string;
}) {
  // Rotate around the bar's own start: place its centre line at (x, y) and
  // spin about the left edge's middle.
  return (
    <View
      style={{
        position: 'absolute',
        left: x,
        top: y - thickness / 2,
        width: length,
        height: thickness,
        borderRadius: thickness / 2,
        backgroundColor: color,
        transformOrigin: `0px ${thickness / 2}px`,
        transform: [{ rotate: `${angle}deg` }],
      }}
    />
  );
}

export const Arrow = memo(function Arrow({
  x1,
  y1,
  x2,
  y2,
  color,
  pieceSize,
  hint,
  sketch,
  trimStart = true,
}: ArrowProps) {
  const shape = arrowShape(x1, y1, x2, y2, pieceSize, { hint, sketch, trimStart });
  if (!shape) return null;
  const { sx, sy, ex, ey, length, angle, thickness, headLength } = shape;
  return (
    <View testID="board-arrow" pointerEvents="none" style={[StyleSheet.absoluteFill, { opacity: 0.92 }]}>
      <Bar x={sx} y={sy} length={length} thickness={thickness} angle={angle} color={color} />
      <Bar x={ex} y={ey} length={headLength} thickness={thickness} angle={angle + 150} color={color} />
      <Bar x={ex} y={ey} length={headLength} thickness={thickness} angle={angle - 150} color={color} />
    </View>
  );
});

function ring(x: number, y: number, d: number) {
  return { position: 'absolute' as const, left: x - d / 2, top: y - d / 2, width: d, height: d, borderRadius: d / 2 };
}

export const Marker = memo(function Marker({
  x,
  y,
  size,
  color,
  dim,
}: {
  x: number;
  y: number;
  size: number;
  color: string;
  dim?: boolean;
}) {
  return (
    <View
      testID="board-mark"
      pointerEvents="none"
      style={[ring(x, y, size), { borderWidth: 2, borderColor: color, opacity: dim ? 0.2 : 0.7 }]}
    />
  );
});

export const CaptureMarker = memo(function CaptureMarker({
  x,
  y,
  size,
  color,
}: {
  x: number;
  y: number;
  size: number;
  color: string;
}) {
  const d = 1.12 * pieceDiscSize(size);
  return (
    <View
      testID="board-mark"
      pointerEvents="none"
      style={[ring(x, y, d), { borderWidth: 2.5, borderColor: color, opacity: 0.9 }]}
    />
  );
});

export const SelectionRing = memo(function SelectionRing({
  x,
  y,
  size,
  color,
}: {
  x: number;
  y: number;
  size: number;
  color: string;
}) {
  const d = pieceDiscSize(size) + 5;
  return (
    <View testID="board-mark" pointerEvents="none" style={[ring(x, y, d), { borderWidth: 2.5, borderColor: color }]} />
  );
});

export const ThreatSquareMarker = memo(function ThreatSquareMarker({
  x,
  y,
  size,
}: {
  x: number;
  y: number;
  size: number;
}) {
  return (
    <View
      testID="board-mark"
      pointerEvents="none"
      style={{
        position: 'absolute',
        left: x - size / 2,
        top: y - size / 2,
        width: size,
        height: size,
        borderRadius: 0.08 * size,
        backgroundColor: 'rgba(250, 204, 21, 0.42)',
        borderWidth: 1.5,
        borderColor: 'rgba(234, 179, 8, 0.55)',
      }}
    />
  );
});

export const BoardCheckRing = memo(function BoardCheckRing({
  x,
  y,
  size,
  side,
}: {
  x: number;
  y: number;
  size: number;
  side: Side;
}) {
  const color = sideColor(useBoardPalette(), side);
  return (
    <View pointerEvents="none" style={StyleSheet.absoluteFill} testID="board-check-ring">
      <View style={[ring(x, y, size), { borderWidth: 6, borderColor: color, opacity: 0.35 }]} />
      <View style={[ring(x, y, size), { borderWidth: 2.5, borderColor: color, opacity: 0.85 }]} />
    </View>
  );
});

export const BoardCheckBanner = memo(function BoardCheckBanner({ side, width }: { side: Side; width: number }) {
  const palette = useBoardPalette();
  const { t } = useTranslation();
  const color = sideColor(palette, side);
  return (
    <View pointerEvents="none" style={[StyleSheet.absoluteFill, styles.center]} testID="board-check-banner">
      <View
        style={[
          styles.banner,
          { borderColor: color, backgroundColor: palette.pieceFace, maxWidth: Math.min(width, 240), width },
        ]}
      >
        <View style={[styles.bannerBadge, { backgroundColor: color }]}>
          <PieceGlyph type="Tg" side={side} size={26} />
        </View>
        <View>
          <Text style={[styles.bannerTitle, { color }]}>{t('board.check')}</Text>
          <Text style={[styles.bannerCjk, { color }]}>將軍</Text>
        </View>
      </View>
    </View>
  );
});

/** A way on from the end of a game, offered on the victory card. */
export type VictoryAction = { label: string; onPress: () => void; testID: string };

export const BoardVictoryOverlay = memo(function BoardVictoryOverlay({
  winner,
  width,
  height,
  onDismiss,
  actions,
}: {
  winner: Side;
  width: number;
  height: number;
  onDismiss?: () => void;
  actions?: readonly VictoryAction[];
}) {
  const palette = useBoardPalette();
  const { t } = useTranslation();
  const [open, setOpen] = useState(true);
  if (!open) return null;
  const color = sideColor(palette, winner);
  const title = t(winner === 'red' ? 'board.redWins' : 'board.blackWins');
  const subtitle = t('board.checkmate');
  return (
    <Pressable
      testID="board-victory-overlay"
      accessibilityRole="button"
      accessibilityLabel={`${title} — ${subtitle}`}
      onPress={() => {
        setOpen(false);
        onDismiss?.();
      }}
      style={[styles.victory, { width, height }]}
    >
      <View style={[styles.victoryBadge, { borderColor: color, backgroundColor: palette.pieceFace }]}>
        <View style={[styles.victoryKing, { backgroundColor: color }]}>
          <PieceGlyph type="Tg" side={winner} size={56} />
        </View>
        <Text style={[styles.victoryTitle, { color }]}>{title}</Text>
        <View style={styles.ornament}>
          <View style={[styles.ornamentLine, { backgroundColor: color }]} />
          <Text style={[styles.ornamentCjk, { color }]}>勝</Text>
          <View style={[styles.ornamentLine, { backgroundColor: color }]} />
        </View>
        {/* The badge is piece-coloured in both modes, so its quiet text keeps the light mode's colour. */}
        <Text style={[styles.victorySubtitle, { color: BOARD_PALETTE.light.muted }]}>{subtitle}</Text>
        {actions && actions.length > 0 ? (
          <View style={styles.victoryActions}>
            {actions.map((action) => (
              <Pressable
                key={action.testID}
                testID={action.testID}
                accessibilityRole="button"
                accessibilityLabel={action.label}
                onPress={() => {
                  setOpen(false);
                  onDismiss?.();
                  action.onPress();
                }}
                style={({ pressed }) => [styles.victoryAction, { backgroundColor: color, opacity: pressed ? 0.8 : 1 }]}
              >
                <Text style={[styles.victoryActionText, { color: palette.pieceFace }]}>{action.label}</Text>
              </Pressable>
            ))}
          </View>
        ) : null}
        <View style={[styles.victoryClose, { borderColor: color }]}>
          <Text style={[styles.victoryCloseText, { color }]}>✕</Text>
        </View>
      </View>
    </Pressable>
  );
});

/** The last move's marks in the mover's colour. */
export function useArrowColor(side: Side): string {
  return moveArrowColor(useBoardPalette(), side);
}

const styles = StyleSheet.create({
  center: { alignItems: 'center', justifyContent: 'center' },
  banner: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: 10,
    borderWidth: 1.5,
    borderRadius: 999,
    paddingVertical: 6,
    paddingLeft: 6,
    paddingRight: 18,
    shadowColor: SHADOW_BLACK,
    shadowOpacity: 0.25,
    shadowRadius: 8,
    shadowOffset: { width: 0, height: 2 },
  },
  bannerBadge: { width: 30, height: 30, borderRadius: 15, alignItems: 'center', justifyContent: 'center' },
  bannerTitle: { fontSize: 16, fontWeight: '700' },
  bannerCjk: { fontSize: 13, opacity: 0.7, fontFamily: CJK_SERIF_FAMILY },
  victory: {
    position: 'absolute',
    left: 0,
    top: 0,
    backgroundColor: 'rgba(0,0,0,0.55)',
    alignItems: 'center',
    justifyContent: 'center',
  },
  victoryBadge: {
    alignItems: 'center',
    paddingVertical: 18,
    paddingHorizontal: 28,
    borderRadius: 16,
    borderWidth: 2,
    minWidth: 200,
  },
  victoryKing: { width: 72, height: 72, borderRadius: 36, alignItems: 'center', justifyContent: 'center' },
  victoryTitle: { marginTop: 10, fontSize: 24, fontWeight: '800' },
  ornament: { flexDirection: 'row', alignItems: 'center', gap: 8, marginVertical: 4 },
  ornamentLine: { width: 36, height: 1.5, opacity: 0.6 },
  ornamentCjk: { fontSize: 22, fontFamily: CJK_SERIF_FAMILY },
  victorySubtitle: { fontSize: 14, fontWeight: '600', fontFamily: CJK_SERIF_FAMILY },
  victoryClose: {
    position: 'absolute',
    top: 6,
    right: 6,
    width: 26,
    height: 26,
    borderRadius: 13,
    borderWidth: 1,
    alignItems: 'center',
    justifyContent: 'center',
  },
  victoryCloseText: { fontSize: 13, fontWeight: '700' },
  victoryActions: { flexDirection: 'row', flexWrap: 'wrap', justifyContent: 'center', gap: 8, marginTop: 12 },
  victoryAction: { borderRadius: 16, paddingVertical: 6, paddingHorizontal: 14 },
  victoryActionText: { fontSize: 14, fontWeight: '700' },
});
