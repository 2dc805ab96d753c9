// The comment of the move shown, in a box at the top of the board.
import { memo, useEffect, useState } from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { useThemeMode } from '../platform/themeKit';
import { boardMetrics } from './geometry';
import { BOARD_COMMENT_COLORS } from '../platform/colors';

export const BoardMoveComment = memo(function BoardMoveComment({
  text,
  boardSize,
  onDismiss,
}: {
  text: string;
  boardSize: number;
  onDismiss: () => void;
}) {
  const { t } = useTranslation();
  const dark = useThemeMode() === 'dark';
  const [hidden, setHidden] = useState(false);
  // A new comment shows again even after the last one was closed.
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new text is what reopens the card.
  useEffect(() => setHidden(false), [text]);
  if (hidden || !text) return null;
  const { cell, height } = boardMetrics(boardSize);
  const inset = Math.max(6, 0.14 * cell);
  const fontSize = Math.max(14, Math.min(16, 0.36 * cell));
  return (
    <View
      testID="board-move-comment"
      style={[
        styles.box,
        {
          left: inset,
          right: inset,
          top: inset,
          maxHeight: 0.4 * height,
          paddingLeft: 0.18 * cell,
          paddingRight: 0.1 * cell,
          paddingVertical: 0.14 * cell,
          gap: 0.08 * cell,
          backgroundColor: dark ? 'rgba(45, 40, 34, 0.94)' : 'rgba(255, 249, 238, 0.96)',
          borderColor: BOARD_COMMENT_COLORS[dark ? 'dark' : 'light'].border,
        },
      ]}
    >
      <Text
        style={{
          flex: 1,
          fontSize,
          lineHeight: Math.round(fontSize * 1.5),
          fontWeight: '600',
          textAlign: 'center',
          color: BOARD_COMMENT_COLORS[dark ? 'dark' : 'light'].text,
        }}
      >
        {text}
      </Text>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={t('board.closeComment')}
        onPress={() => {
          setHidden(true);
          onDismiss();
        }}
        style={[styles.close, { borderColor: BOARD_COMMENT_COLORS[dark ? 'dark' : 'light'].border }]}
      >
        <Text style={{ color: BOARD_COMMENT_COLORS[dark ? 'dark' : 'light'].text, fontSize: 15, fontWeight: '700' }}>
          ✕
        </Text>
      </Pressable>
    </View>
  );
});

const styles = StyleSheet.create({
  box: {
    position: 'absolute',
    flexDirection: 'row',
    alignItems: 'center',
    borderWidth: 1,
    borderRadius: 8,
    overflow: 'hidden',
  },
  close: { width: 32, height: 32, borderRadius: 16, borderWidth: 1, alignItems: 'center', justifyContent: 'center' },
});
