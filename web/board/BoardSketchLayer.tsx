// The user's own diagram over the board: numbered arrows drawn by dragging
// between squares, removed by tapping them, cleared by a double tap.
import { memo, useCallback, useEffect, useMemo, useRef } from 'react';
import {
  PanResponder,
  Platform,
  StyleSheet,
  Text,
  View,
  type GestureResponderEvent,
  type PanResponderGestureState,
} from 'react-native';
import { useTranslation } from 'react-i18next';
import { Arrow } from './BoardMarks';
import { SKETCH_ARROW_COLOR } from './arrows';
import { PIECE_CELL_RATIO } from './geometry';
import { createSketchGesture, type SketchGestureProps } from './sketchGesture';
import { sketchLabelRect, type Sketch } from './sketchGeometry';
import { ON_COLOR_TEXT } from '../platform/colors';

type Px = (col: number) => number;
type Py = (row: number) => number;

function SketchBadge({
  sketch,
  n,
  px,
  py,
  cell,
  continued,
}: {
  sketch: Sketch;
  n: number;
  px: Px;
  py: Py;
  cell: number;
  continued: boolean;
}) {
  const r = sketchLabelRect(sketch, px, py, cell);
  return (
    <View
      pointerEvents="none"
      style={{
        position: 'absolute',
        left: r.left,
        top: r.top,
        minWidth: r.width,
        height: r.height,
        borderRadius: 0.1 * cell,
        paddingHorizontal: 0.06 * cell,
        backgroundColor: SKETCH_ARROW_COLOR,
        borderWidth: continued ? 2.5 : 0,
        borderColor: ON_COLOR_TEXT,
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      <Text style={{ color: ON_COLOR_TEXT, fontWeight: '700', fontSize: 0.3 * cell, lineHeight: 0.34 * cell }}>
        {n}
      </Text>
    </View>
  );
}

export const UserSketchArrows = memo(function UserSketchArrows({
  sketches,
  preview,
  px,
  py,
  cell,
  continueArrowIndex,
}: {
  sketches: readonly Sketch[];
  preview: Sketch | null;
  px: Px;
  py: Py;
  cell: number;
  continueArrowIndex: number;
}) {
  const pieceSize = PIECE_CELL_RATIO * cell;
  const drawn = (s: Sketch, i: number, key: string) => (
    <View key={key} pointerEvents="none" style={StyleSheet.absoluteFill}>
      <Arrow
        x1={px(s.from.col)}
        y1={py(s.from.row)}
        x2={px(s.to.col)}
        y2={py(s.to.row)}
        color={SKETCH_ARROW_COLOR}
        pieceSize={pieceSize}
        sketch
        trimStart={false}
      />
      <SketchBadge sketch={s} n={i + 1} px={px} py={py} cell={cell} continued={i === continueArrowIndex} />
    </View>
  );
  const showPreview = preview && !(preview.from.col === preview.to.col && preview.from.row === preview.to.row);
  return (
    <View pointerEvents="none" style={StyleSheet.absoluteFill} testID="board-sketches">
      {sketches.map((s, i) => drawn(s, i, `s${i}`))}
      {showPreview ? drawn(preview, sketches.length, 'preview') : null}
    </View>
  );
});

type LayerProps = SketchGestureProps;

export const BoardSketchLayer = memo(function BoardSketchLayer(props: LayerProps) {
  const { t } = useTranslation();
  // The responder is built once; the gesture reads the latest props through this ref.
  const latest = useRef(props);
  latest.current = props;
  const gesture = useMemo(() => createSketchGesture(() => latest.current), []);
  const node = useRef<View | null>(null);

  // Layer coordinates of a responder event; page coordinates are turned
  // through the layer's own box so that children never skew them.
  const local = useCallback((e: GestureResponderEvent) => {
    const el = node.current as unknown as { getBoundingClientRect?: () => DOMRect } | null;
    if (Platform.OS === 'web' && el?.getBoundingClientRect) {
      const rect = el.getBoundingClientRect();
      const ne = e.nativeEvent as unknown as { clientX?: number; clientY?: number; pageX: number; pageY: number };
      const cx = ne.clientX ?? ne.pageX - (typeof window !== 'undefined' ? window.scrollX : 0);
      const cy = ne.clientY ?? ne.pageY - (typeof window !== 'undefined' ? window.scrollY : 0);
      return { x: cx - rect.left, y: cy - rect.top };
    }
    return { x: e.nativeEvent.locationX, y: e.nativeEvent.locationY };
  }, []);

  const responder = useMemo(
    () =>
      PanResponder.create({
        onStartShouldSetPanResponder: (e) => {
          const { x, y } = local(e);
          return gesture.wantsTouch(x, y);
        },
        onMoveShouldSetPanResponder: (_e, gs: PanResponderGestureState) => gesture.wantsDrag(gs.dx, gs.dy),
        onPanResponderGrant: (e, gs) => {
          const { x, y } = local(e);
          // A drag taken over after it began starts where the finger went down.
          gesture.down(x - gs.dx, y - gs.dy);
          if (gs.dx || gs.dy) gesture.move(x, y);
        },
        onPanResponderMove: (e) => {
          const { x, y } = local(e);
          gesture.move(x, y);
        },
        onPanResponderRelease: (e) => {
          const { x, y } = local(e);
          gesture.up(x, y, Date.now());
        },
        onPanResponderTerminate: () => gesture.cancel(),
        onPanResponderTerminationRequest: () => false,
      }),
    [gesture, local],
  );

  // A mouse double click clears too (the browser reports it on its own).
  useEffect(() => {
    const el = node.current as unknown as HTMLElement | null;
    if (Platform.OS !== 'web' || !el?.addEventListener) return;
    const onDbl = () => gesture.doubleClick();
    el.addEventListener('dblclick', onDbl);
    return () => el.removeEventListener('dblclick', onDbl);
  }, [gesture]);

  return (
    <View
      ref={node}
      testID="board-sketch-layer"
      accessibilityLabel={t('board.sketchLayer')}
      style={StyleSheet.absoluteFill}
      {...responder.panHandlers}
    />
  );
});
