// The user's own diagram over the board: numbered arrows drawn by dragging
// between squares, removed by tapping them, cleared by a double tap.
import { memo, useEffect, useMemo, useRef } from 'react';
import { PanResponder, Platform, StyleSheet, Text, View, type GestureResponderEvent, type PanResponderGestureState } from 'react-native';
import { useTranslation } from 'react-i18next';
import type { Square } from '../xiangqi/board';
import { Arrow } from './BoardMarks';
import { SKETCH_ARROW_COLOR } from './arrows';
import { coordFromBoardPoint, PIECE_CELL_RATIO } from './geometry';
import {
  DRAG_THRESHOLD,
  hitSketchBodyIndex,
  hitSketchNumberIndex,
  isDoubleTap,
  sketchLabelRect,
  TAP_SLOP,
  type Sketch,
  type TapPoint,
} from './sketchGeometry';

type Px = (col: number) => number;
type Py = (row: number) => number;

function SketchBadge({ sketch, n, px, py, cell, continued }: { sketch: Sketch; n: number; px: Px; py: Py; cell: number; continued: boolean }) {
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
        borderColor: '#fff',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      <Text style={{ color: '#fff', fontWeight: '700', fontSize: 0.3 * cell, lineHeight: 0.34 * cell }}>{n}</Text>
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

type LayerProps = {
  margin: number;
  cell: number;
  flipped: boolean;
  mirrored: boolean;
  sketches: readonly Sketch[];
  onPreview?: (sketch: Sketch | null) => void;
  onCommit?: (from: Square, to: Square) => void;
  onRemove?: (index: number) => void;
  onClearAll?: () => void;
  allowDraw?: boolean;
  onSquarePress?: (square: Square) => void;
  threatMarkCount?: number;
};

type Gesture = { x0: number; y0: number; start: Square | null; dragging: boolean };

export const BoardSketchLayer = memo(function BoardSketchLayer(props: LayerProps) {
  const { t } = useTranslation();
  // The responder is built once; it reads the latest props through this ref.
  const latest = useRef(props);
  latest.current = props;
  const gesture = useRef<Gesture | null>(null);
  const lastTap = useRef<TapPoint | null>(null);
  const node = useRef<View | null>(null);

  const geometry = () => {
    const p = latest.current;
    const px = (col: number) => p.margin + (p.flipped !== p.mirrored ? 8 - col : col) * p.cell;
    const py = (row: number) => p.margin + (p.flipped ? row : 9 - row) * p.cell;
    const squareAt = (x: number, y: number) => coordFromBoardPoint(x, y, p.margin, p.cell, p.flipped, p.mirrored);
    return { p, px, py, squareAt };
  };

  const hasSomethingToClear = () => latest.current.sketches.length > 0 || (latest.current.threatMarkCount ?? 0) > 0;

  const clearAll = () => {
    lastTap.current = null;
    const p = latest.current;
    if (p.onClearAll && hasSomethingToClear()) p.onClearAll();
  };

  // Layer coordinates of a responder event; page coordinates are turned
  // through the layer's own box so that children never skew them.
  const local = (e: GestureResponderEvent) => {
    const el = node.current as unknown as { getBoundingClientRect?: () => DOMRect } | null;
    if (Platform.OS === 'web' && el?.getBoundingClientRect) {
      const rect = el.getBoundingClientRect();
      const ne = e.nativeEvent as unknown as { clientX?: number; clientY?: number; pageX: number; pageY: number };
      const cx = ne.clientX ?? ne.pageX - (typeof window !== 'undefined' ? window.scrollX : 0);
      const cy = ne.clientY ?? ne.pageY - (typeof window !== 'undefined' ? window.scrollY : 0);
      return { x: cx - rect.left, y: cy - rect.top };
    }
    return { x: e.nativeEvent.locationX, y: e.nativeEvent.locationY };
  };

  const startsOnSketch = (x: number, y: number) => {
    const { p, px, py } = geometry();
    return hitSketchNumberIndex(x, y, p.sketches, px, py, p.cell) !== null || hitSketchBodyIndex(x, y, p.sketches, px, py, p.cell) !== null;
  };

  const wantsTouch = (x: number, y: number) => {
    const p = latest.current;
    if (p.onSquarePress) return true;
    if (p.onClearAll && (p.allowDraw ?? true) && hasSomethingToClear()) return true;
    return startsOnSketch(x, y);
  };

  const begin = (x: number, y: number) => {
    const { p, px, py, squareAt } = geometry();
    const badge = hitSketchNumberIndex(x, y, p.sketches, px, py, p.cell);
    const start = badge !== null ? p.sketches[badge].to : squareAt(x, y);
    gesture.current = { x0: x, y0: y, start, dragging: false };
    p.onPreview?.(null);
  };

  const moveTo = (x: number, y: number) => {
    const g = gesture.current;
    const { p, squareAt } = geometry();
    if (!g || !g.start) return;
    if (!g.dragging && Math.hypot(x - g.x0, y - g.y0) <= DRAG_THRESHOLD) return;
    if (!(p.allowDraw ?? true)) return;
    g.dragging = true;
    p.onPreview?.({ from: g.start, to: squareAt(x, y) ?? g.start });
  };

  const release = (x: number, y: number) => {
    const g = gesture.current;
    gesture.current = null;
    if (!g) return;
    const { p, px, py, squareAt } = geometry();
    if (g.dragging) {
      p.onPreview?.(null);
      const end = squareAt(x, y);
      if (end && g.start) p.onCommit?.(g.start, end);
      return;
    }
    if (Math.hypot(x - g.x0, y - g.y0) >= TAP_SLOP) return;
    const tap = { t: Date.now(), x, y };
    if (isDoubleTap(lastTap.current, tap) && p.onClearAll && hasSomethingToClear()) {
      clearAll();
      return;
    }
    lastTap.current = tap;
    if (p.onRemove) {
      const hit = hitSketchNumberIndex(x, y, p.sketches, px, py, p.cell) ?? hitSketchBodyIndex(x, y, p.sketches, px, py, p.cell);
      if (hit !== null) {
        p.onRemove(hit);
        return;
      }
    }
    const square = squareAt(x, y);
    if (p.onSquarePress && square) p.onSquarePress(square);
  };

  const responder = useMemo(
    () =>
      PanResponder.create({
        onStartShouldSetPanResponder: (e) => {
          const { x, y } = local(e);
          return wantsTouch(x, y);
        },
        onMoveShouldSetPanResponder: (_e, gs: PanResponderGestureState) =>
          (latest.current.allowDraw ?? true) && Math.hypot(gs.dx, gs.dy) > DRAG_THRESHOLD,
        onPanResponderGrant: (e, gs) => {
          const { x, y } = local(e);
          // A drag taken over after it began starts where the finger went down.
          begin(x - gs.dx, y - gs.dy);
          if (gs.dx || gs.dy) moveTo(x, y);
        },
        onPanResponderMove: (e) => {
          const { x, y } = local(e);
          moveTo(x, y);
        },
        onPanResponderRelease: (e) => {
          const { x, y } = local(e);
          release(x, y);
        },
        onPanResponderTerminate: () => {
          gesture.current = null;
          latest.current.onPreview?.(null);
        },
        onPanResponderTerminationRequest: () => false,
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  // A mouse double click clears too (the browser reports it on its own).
  useEffect(() => {
    const el = node.current as unknown as HTMLElement | null;
    if (Platform.OS !== 'web' || !el?.addEventListener) return;
    const onDbl = () => clearAll();
    el.addEventListener('dblclick', onDbl);
    return () => el.removeEventListener('dblclick', onDbl);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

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
