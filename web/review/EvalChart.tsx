// The evaluation strip under the review board: red above the midline, black
// below, a marker at the shown ply; a tap jumps to the nearest ply.
import { useState } from 'react';
import { Pressable, StyleSheet, View, type GestureResponderEvent, type LayoutChangeEvent } from 'react-native';
import Svg, { Line, Path, Rect } from 'react-native-svg';
import { useTranslation } from 'react-i18next';
import { Spacing, ThemedText, useBoardPalette, useTheme } from '../platform/themeKit';
import { EVAL_CHART_HEIGHT, evalAreaPaths, evalChartPoints, evalLinePath, plyFromX, plyToX } from './evalChart';

export function EvalChart(props: {
  evals: readonly (number | null)[];
  ply: number;
  onSelectPly: (ply: number) => void;
}) {
  const { evals, ply, onSelectPly } = props;
  const { t } = useTranslation();
  const theme = useTheme();
  const palette = useBoardPalette();
  const [width, setWidth] = useState(0);
  if (evals.length < 2) return null;
  const height = EVAL_CHART_HEIGHT;
  const mid = height / 2;
  const count = evals.length;
  const points = width > 0 ? evalChartPoints(evals, width, height) : [];
  const areas = evalAreaPaths(points, mid);
  const onLayout = (e: LayoutChangeEvent) => setWidth(Math.max(0, Math.floor(e.nativeEvent.layout.width)));
  const onPress = (e: GestureResponderEvent) => {
    if (width > 0) onSelectPly(plyFromX(e.nativeEvent.locationX, width, count));
  };
  const markerX = plyToX(ply, count, width);
  return (
    <View
      accessible
      accessibilityRole="adjustable"
      accessibilityLabel={t('gameReview.evalChartA11y')}
      accessibilityActions={[{ name: 'increment' }, { name: 'decrement' }]}
      onAccessibilityAction={(e) => {
        if (e.nativeEvent.actionName === 'increment') onSelectPly(Math.min(count - 1, ply + 1));
        if (e.nativeEvent.actionName === 'decrement') onSelectPly(Math.max(0, ply - 1));
      }}
      testID="eval-chart"
    >
      <Pressable onPress={onPress} onLayout={onLayout} style={{ height }}>
        {width > 0 ? (
          <Svg width={width} height={height} pointerEvents="none">
            <Rect x={0} y={0} width={width} height={height} rx={10} ry={10} fill={theme.backgroundElement} />
            {areas.red.map((d, i) => (
              // biome-ignore lint/suspicious/noArrayIndexKey: an area is its place along the chart.
              <Path key={`r${i}`} d={d} fill={palette.red} fillOpacity={0.28} />
            ))}
            {areas.black.map((d, i) => (
              // biome-ignore lint/suspicious/noArrayIndexKey: an area is its place along the chart.
              <Path key={`b${i}`} d={d} fill={palette.moveArrowBlack} fillOpacity={0.28} />
            ))}
            <Line x1={0} y1={mid} x2={width} y2={mid} stroke={theme.backgroundSelected} strokeWidth={1} />
            <Path
              d={evalLinePath(points)}
              stroke={theme.text}
              strokeWidth={1.75}
              strokeLinejoin="round"
              strokeLinecap="round"
              fill="none"
              testID="eval-chart-line"
            />
            {points.length > 0 ? (
              <Line
                x1={markerX}
                y1={4}
                x2={markerX}
                y2={60}
                stroke={theme.text}
                strokeWidth={1.5}
                strokeOpacity={0.55}
              />
            ) : null}
          </Svg>
        ) : (
          <View style={[StyleSheet.absoluteFill, { borderRadius: 10, backgroundColor: theme.backgroundElement }]} />
        )}
      </Pressable>
      <View style={styles.legend}>
        <ThemedText type="small" themeColor="textSecondary" style={styles.side} testID="eval-chart.legend.red">
          {t('play.sideRed')}
        </ThemedText>
        <ThemedText type="small" themeColor="textSecondary" style={styles.hint} testID="eval-chart.legend.hint">
          {t('gameReview.evalChartHint')}
        </ThemedText>
        <ThemedText type="small" themeColor="textSecondary" style={styles.side} testID="eval-chart.legend.black">
          {t('play.sideBlack')}
        </ThemedText>
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  // The side names keep their width; the hint takes what is left between
  // them, centred, and wraps on a narrow board rather than running into them.
  legend: { flexDirection: 'row', alignItems: 'flex-start', gap: Spacing.two, marginTop: Spacing.one },
  side: { flexShrink: 0 },
  hint: { flex: 1, textAlign: 'center' },
});
