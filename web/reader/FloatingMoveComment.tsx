// The comment of the half-move just played, in a card over the reader that can
// be dragged by its handle and closed. Its place is stored as fractions of the
// layer, so it keeps its relative place for every item and window size.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { PanResponder, Pressable, ScrollView, StyleSheet, View, type LayoutChangeEvent } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { ThemedText, ms, useTheme, useThemeMode } from '../platform/themeKit';
import { useCommentOverlayStore } from './commentOverlayStore';
import {
  UNMEASURED_LAYER_WIDTH,
  UNMEASURED_TEXT_HEIGHT,
  dragPosition,
  isDragging,
  overlayCardWidth,
  overlayNorm,
  overlayPixels,
} from './commentCard';
import { FLOATING_COMMENT_COLORS, SHADOW_BLACK } from '../platform/colors';

type Size = { width: number; height: number };
type Point = { x: number; y: number };

const CARD_COLORS = FLOATING_COMMENT_COLORS;

export function FloatingCommentText({ text, color, maxHeight }: { text: string; color: string; maxHeight: number }) {
  return (
    <ScrollView style={{ maxHeight }}>
      <ThemedText
        testID="reader.comment.text"
        style={[
          styles.text,
          { color, fontSize: ms(15), lineHeight: ms(24) },
          { wordBreak: 'break-word', whiteSpace: 'pre-wrap' } as object,
        ]}
      >
        {text}
      </ThemedText>
    </ScrollView>
  );
}

const sameSize = (a: Size | null, b: Size) => !!a && a.width === b.width && a.height === b.height;

/**
 * The layer and the card's frame stay mounted from step to step, also through
 * steps without a comment (the card is then taken out of the drawing and holds
 * no text), so a new comment takes the card's known place at once instead of
 * being measured and placed again.
 */
export const FloatingMoveComment = memo(function FloatingMoveComment({ text }: { text: string | null }) {
  const theme = useTheme();
  const colors = CARD_COLORS[useThemeMode()];
  const stored = useCommentOverlayStore((s) => s.position);
  const setPosition = useCommentOverlayStore((s) => s.setPosition);
  const [layer, setLayer] = useState<Size | null>(null);
  const [card, setCard] = useState<Size | null>(null);
  const [closedText, setClosedText] = useState<string | null>(null);
  // While dragging (and after a drag the system interrupted) the card is drawn here.
  const [held, setHeld] = useState<Point | null>(null);
  const dragging = useRef(false);

  const width = overlayCardWidth(layer?.width ?? UNMEASURED_LAYER_WIDTH);
  const placed = useMemo(
    () => (layer && card ? overlayPixels(stored, layer.width, layer.height, card.width, card.height) : { x: 0, y: 0 }),
    [stored, layer, card],
  );
  // A new place or size puts the card where it belongs, unless it is being dragged.
  // biome-ignore lint/correctness/useExhaustiveDependencies: these are the triggers, not inputs.
  useEffect(() => {
    if (!dragging.current) setHeld(null);
  }, [stored, layer, card]);
  useEffect(() => {
    if (closedText !== null && closedText !== text) setClosedText(null);
  }, [text, closedText]);

  const latest = useRef({ placed, held, layer, card });
  latest.current = { placed, held, layer, card };
  const start = useRef<Point>({ x: 0, y: 0 });
  const responder = useMemo(
    () =>
      PanResponder.create({
        onStartShouldSetPanResponder: () => true,
        onMoveShouldSetPanResponder: () => true,
        onPanResponderGrant: () => {
          start.current = latest.current.held ?? latest.current.placed;
        },
        onPanResponderMove: (_e, g) => {
          const { layer: l, card: c } = latest.current;
          if (!l || !c) return;
          if (!dragging.current && !isDragging(g.dx, g.dy)) return;
          dragging.current = true;
          setHeld(dragPosition(start.current, g.dx, g.dy, l, c));
        },
        onPanResponderRelease: (_e, g) => {
          const { layer: l, card: c } = latest.current;
          if (dragging.current && l && c) {
            const p = dragPosition(start.current, g.dx, g.dy, l, c);
            setHeld(p);
            setPosition(overlayNorm(p.x, p.y, l.width, l.height));
          }
          dragging.current = false;
        },
        // Interrupted by the system: nothing is stored and the card stays where it was drawn.
        onPanResponderTerminate: () => {
          dragging.current = false;
        },
      }),
    [setPosition],
  );

  const onLayer = useCallback((e: LayoutChangeEvent) => {
    const next = { width: e.nativeEvent.layout.width, height: e.nativeEvent.layout.height };
    setLayer((l) => (sameSize(l, next) ? l : next));
  }, []);
  // A card out of the drawing measures 0 × 0; its last real size stands.
  const onCard = useCallback((e: LayoutChangeEvent) => {
    const next = { width: e.nativeEvent.layout.width, height: e.nativeEvent.layout.height };
    if (next.width === 0 && next.height === 0) return;
    setCard((c) => (sameSize(c, next) ? c : next));
  }, []);
  const shownText = useRef(text);
  shownText.current = text;
  const close = useCallback(() => setClosedText(shownText.current), []);
  const measured = !!layer && !!card && layer.width > 0 && layer.height > 0 && card.width > 0 && card.height > 0;
  const visible = !!text && measured && closedText !== text;
  const at = held ?? placed;
  return (
    <View style={[StyleSheet.absoluteFill, styles.layer]} pointerEvents="box-none" onLayout={onLayer}>
      <View
        onLayout={onCard}
        pointerEvents={visible ? 'auto' : 'none'}
        testID="reader.comment"
        style={[
          styles.card,
          {
            left: at.x,
            top: at.y,
            width,
            maxWidth: width,
            opacity: visible ? 1 : 0,
            backgroundColor: colors.background,
            borderColor: colors.border,
            shadowOpacity: colors.shadowOpacity,
          },
          text ? null : styles.away,
        ]}
      >
        <CardHeader panHandlers={responder.panHandlers} barColor={colors.border} onClose={close} />
        {text ? (
          <FloatingCommentText
            text={text}
            color={theme.text}
            maxHeight={layer ? layer.height * 0.4 : UNMEASURED_TEXT_HEIGHT}
          />
        ) : null}
      </View>
    </View>
  );
});

/** The card's handle and close button: the same for every comment, so drawn once. */
const CardHeader = memo(function CardHeader({
  panHandlers,
  barColor,
  onClose,
}: {
  panHandlers: object;
  barColor: string;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  return (
    <View style={styles.header}>
      <View
        {...panHandlers}
        accessibilityLabel={t('board.dragComment')}
        style={[styles.handle, { cursor: 'grab' } as object]}
        testID="reader.comment.handle"
      >
        <Ionicons name="move-outline" size={16} color={theme.textSecondary} />
        <View style={[styles.bar, { backgroundColor: barColor }]} />
      </View>
      <Pressable accessibilityRole="button" accessibilityLabel={t('board.closeComment')} hitSlop={8} onPress={onClose}>
        <Ionicons name="close" size={18} color={theme.textSecondary} />
      </Pressable>
    </View>
  );
});

const styles = StyleSheet.create({
  layer: { zIndex: 50 },
  card: {
    position: 'absolute',
    borderWidth: 1,
    borderRadius: 10,
    paddingHorizontal: 12,
    paddingBottom: 10,
    shadowColor: SHADOW_BLACK,
    shadowRadius: 10,
    shadowOffset: { width: 0, height: 4 },
  },
  header: { flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between', paddingVertical: 6 },
  handle: { flexDirection: 'row', alignItems: 'center', gap: 6, paddingVertical: 4, paddingRight: 24 },
  bar: { width: 28, height: 4, borderRadius: 2 },
  text: { fontWeight: '600' },
  // Without a comment nothing is drawn, and nothing is there for a screen reader.
  away: { display: 'none' },
});
