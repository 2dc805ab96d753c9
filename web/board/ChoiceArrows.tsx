// Arrows that offer the branches at this point of a line; pressing one picks it.
import { memo } from 'react';
import { BADGE_LABEL, choiceBadgeColor } from '../platform/readableColors';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import type { Square } from '../xiangqi/board';
import { formatChoiceArrowLabel } from './choiceLabels';
import { Arrow } from './BoardMarks';
import { choiceArrowPoints, choiceLabelKind, DEFAULT_CHOICE_COLOR } from './arrows';
import { PIECE_CELL_RATIO } from './geometry';

export type BoardChoiceArrow = {
  move: { from: Square; to: Square };
  color?: string;
  label?: string;
  studied?: boolean;
};

type Props = {
  choiceArrows: readonly BoardChoiceArrow[];
  onChoicePress?: (index: number) => void;
  px: (col: number) => number;
  py: (row: number) => number;
  cell: number;
  /**
   * Which half to draw: the arrows and badges, the press boxes, or both. The
   * board draws the press boxes again above the sketch layer, which would
   * otherwise catch every press.
   */
  part?: 'all' | 'drawing' | 'presses';
};

export const ChoiceArrows = memo(function ChoiceArrows({
  choiceArrows,
  onChoicePress,
  px,
  py,
  cell,
  part = 'all',
}: Props) {
  const { t } = useTranslation();
  const points = choiceArrowPoints(
    choiceArrows.map((a) => a.move),
    px,
    py,
    cell,
  );
  const pieceSize = PIECE_CELL_RATIO * cell;
  return (
    <View pointerEvents="box-none" style={StyleSheet.absoluteFill}>
      {choiceArrows.map((arrow, index) => {
        const p = points[index];
        const color = arrow.color ?? DEFAULT_CHOICE_COLOR;
        const label = arrow.label ? formatChoiceArrowLabel(t, arrow.label, choiceLabelKind(arrow.label)) : '';
        const badgeH = 0.42 * cell;
        const grow = pieceSize / 2 + 0.35 * cell;
        const left = Math.min(p.x1, p.x2) - grow;
        const top = Math.min(p.y1, p.y2) - grow;
        const right = Math.max(p.x1, p.x2) + grow;
        const bottom = Math.max(p.y1, p.y2) + grow + (label ? 0.48 * cell : 0);
        return (
          <View
            // biome-ignore lint/suspicious/noArrayIndexKey: an arrow is its place in the list of choices (two choices may share a move).
            key={index}
            pointerEvents="box-none"
            style={StyleSheet.absoluteFill}
          >
            {/* A studied arrow fades; its badge does not, or its label would no longer read. */}
            {part !== 'presses' ? (
              <View pointerEvents="none" style={[StyleSheet.absoluteFill, { opacity: arrow.studied ? 0.72 : 1 }]}>
                <Arrow x1={p.x1} y1={p.y1} x2={p.x2} y2={p.y2} color={color} pieceSize={pieceSize} hint />
              </View>
            ) : null}
            {label && part !== 'presses' ? (
              <View
                pointerEvents="none"
                style={{
                  position: 'absolute',
                  left: p.x2,
                  top: p.y2 - 0.92 * badgeH,
                  height: badgeH,
                  minWidth: (arrow.studied ? 0.62 : 0.52) * cell,
                  transform: [{ translateX: '-50%' }],
                  borderRadius: 0.12 * cell,
                  paddingHorizontal: 0.08 * cell,
                  backgroundColor: choiceBadgeColor(arrow.studied ? DEFAULT_CHOICE_COLOR : color),
                  alignItems: 'center',
                  justifyContent: 'center',
                }}
              >
                <Text
                  numberOfLines={1}
                  style={{ color: BADGE_LABEL, fontWeight: '700', fontSize: 0.28 * cell, lineHeight: 0.32 * cell }}
                >
                  {arrow.studied ? '✓ ' : ''}
                  {label}
                </Text>
              </View>
            ) : null}
            {onChoicePress && part !== 'drawing' ? (
              <Pressable
                testID={`board-choice-${index}`}
                accessibilityRole="button"
                accessibilityLabel={
                  label ? t('board.chooseVariant', { label }) : t('board.chooseBranch', { index: index + 1 })
                }
                hitSlop={8}
                onPress={() => onChoicePress(index)}
                style={({ pressed }) => ({
                  position: 'absolute',
                  left,
                  top,
                  width: right - left,
                  height: bottom - top,
                  opacity: pressed ? 0.75 : 1,
                })}
              />
            ) : null}
          </View>
        );
      })}
    </View>
  );
});
