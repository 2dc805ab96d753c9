// A plain tab view: a bar of labelled tabs above the active tab's scene. Tabs
// switch by their labels only; there is no swiping.
import { useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import {
  Pressable,
  ScrollView,
  StyleSheet,
  View,
  type LayoutChangeEvent,
  type StyleProp,
  type ViewStyle,
} from 'react-native';
import { ThemedText } from '../platform/themeKit';
import { TAB_COLORS } from '../platform/colors';

export type TabRoute = { key: string; title: string; testID?: string };
export type TabOptions = { labelText?: string };
export type NavigationState = { index: number; routes: TabRoute[] };
export type TabLayout = { width: number; height: number };

export type TabBarProps = {
  navigationState: NavigationState;
  jumpTo: (key: string) => void;
  scrollEnabled?: boolean;
  activeColor?: string;
  inactiveColor?: string;
  indicatorStyle?: StyleProp<ViewStyle>;
  style?: StyleProp<ViewStyle>;
  tabStyle?: StyleProp<ViewStyle>;
  options?: Record<string, TabOptions>;
};

export function TabBar({
  navigationState,
  jumpTo,
  scrollEnabled,
  activeColor = TAB_COLORS.active,
  inactiveColor = TAB_COLORS.inactive,
  indicatorStyle,
  style,
  tabStyle,
  options,
}: TabBarProps) {
  const tabs = navigationState.routes.map((route, i) => {
    const active = i === navigationState.index;
    const label = options?.[route.key]?.labelText ?? route.title ?? route.key;
    return (
      <Pressable
        key={route.key}
        accessibilityRole="tab"
        aria-selected={active}
        onPress={() => jumpTo(route.key)}
        testID={route.testID}
        style={[styles.tab, tabStyle]}
      >
        <ThemedText
          type="small"
          style={{ color: active ? activeColor : inactiveColor, fontWeight: active ? '600' : '400' }}
        >
          {label}
        </ThemedText>
        {active ? <View style={[styles.indicator, { backgroundColor: activeColor }, indicatorStyle]} /> : null}
      </Pressable>
    );
  });
  return scrollEnabled ? (
    <ScrollView horizontal style={style} contentContainerStyle={styles.row}>
      {tabs}
    </ScrollView>
  ) : (
    <View style={[styles.row, style]} accessibilityRole="tablist">
      {tabs}
    </View>
  );
}

export type TabViewProps = {
  navigationState: NavigationState;
  onIndexChange: (index: number) => void;
  renderScene: (props: { route: TabRoute; layout: TabLayout }) => ReactNode;
  renderTabBar?: (props: {
    navigationState: NavigationState;
    jumpTo: (key: string) => void;
    layout: TabLayout;
    options: Record<string, TabOptions>;
  }) => ReactNode;
  initialLayout?: Partial<TabLayout>;
  lazy?: boolean;
  style?: StyleProp<ViewStyle>;
  commonOptions?: TabOptions;
  options?: Record<string, TabOptions>;
};

export function TabView({
  navigationState,
  onIndexChange,
  renderScene,
  renderTabBar,
  initialLayout,
  style,
  commonOptions,
  options,
}: TabViewProps) {
  const [layout, setLayout] = useState<TabLayout>({
    width: initialLayout?.width ?? 0,
    height: initialLayout?.height ?? 0,
  });
  // The bar's inputs keep their identity while the tabs stay the same, so a
  // memoised bar is not drawn again when only the scene changes.
  const latest = useRef({ navigationState, onIndexChange });
  latest.current = { navigationState, onIndexChange };
  const jumpTo = useCallback((key: string) => {
    const { navigationState: nav, onIndexChange: change } = latest.current;
    const index = nav.routes.findIndex((r) => r.key === key);
    if (index >= 0 && index !== nav.index) change(index);
  }, []);
  const merged = useMemo(() => {
    const out: Record<string, TabOptions> = {};
    for (const r of navigationState.routes) out[r.key] = { ...commonOptions, ...options?.[r.key] };
    return out;
  }, [navigationState.routes, commonOptions, options]);
  const route = navigationState.routes[navigationState.index];
  const onLayout = (e: LayoutChangeEvent) =>
    setLayout({ width: e.nativeEvent.layout.width, height: e.nativeEvent.layout.height });
  return (
    <View style={[styles.fill, style]} onLayout={onLayout}>
      {renderTabBar ? (
        renderTabBar({ navigationState, jumpTo, layout, options: merged })
      ) : (
        <TabBar navigationState={navigationState} jumpTo={jumpTo} options={merged} />
      )}
      <View style={styles.fill}>{route ? renderScene({ route, layout }) : null}</View>
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  row: { flexDirection: 'row' },
  tab: { flex: 1, alignItems: 'center', justifyContent: 'center', height: 32 },
  indicator: { position: 'absolute', left: 0, right: 0, bottom: 0, height: 2 },
});
