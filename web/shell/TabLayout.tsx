// The five tabs: a rounded bar above the tab content.
import { forwardRef, type ComponentProps } from 'react';
import { Pressable, StyleSheet, View, type ViewProps } from 'react-native';
import { TabList, TabSlot, TabTrigger, Tabs, defaultTabsSlotRender, type TabTriggerSlotProps } from 'expo-router/ui';
import { ScreenErrorBoundary } from './ScreenErrorBoundary';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { ThemedText } from '../platform/ThemedText';
import { ThemedView } from '../platform/ThemedView';
import { MaxContentWidth, Spacing } from '../platform/theme';
import { useTheme } from '../platform/useTheme';

type IconName = ComponentProps<typeof Ionicons>['name'];

export const TABS: readonly {
  name: string;
  href: '/' | '/library' | '/xqipu' | '/history' | '/explore';
  labelKey: string;
  icon: IconName;
  testID: string;
}[] = [
  { name: 'index', href: '/', labelKey: 'tabs.home', icon: 'book-outline', testID: 'aso.tab.home' },
  { name: 'library', href: '/library', labelKey: 'tabs.library', icon: 'list-outline', testID: 'aso.tab.library' },
  { name: 'xqipu', href: '/xqipu', labelKey: 'tabs.openings', icon: 'git-branch-outline', testID: 'aso.tab.xqipu' },
  { name: 'history', href: '/history', labelKey: 'tabs.history', icon: 'time-outline', testID: 'aso.tab.history' },
  { name: 'explore', href: '/explore', labelKey: 'tabs.info', icon: 'settings-outline', testID: 'aso.tab.explore' },
];

const TabButton = forwardRef<View, TabTriggerSlotProps & { label: string; icon: IconName; testID?: string }>(
  function TabButton({ isFocused, label, icon, style: _style, ...rest }, ref) {
    const theme = useTheme();
    return (
      <Pressable
        ref={ref}
        accessibilityRole="tab"
        accessibilityState={{ selected: !!isFocused }}
        aria-selected={!!isFocused}
        {...rest}
        style={({ pressed }) => ({ opacity: pressed ? 0.7 : 1 })}
      >
        <ThemedView type={isFocused ? 'backgroundSelected' : 'backgroundElement'} style={styles.tab}>
          <Ionicons name={icon} size={15} color={isFocused ? theme.text : theme.textSecondary} />
          <ThemedText type="small" themeColor={isFocused ? 'text' : 'textSecondary'}>
            {label}
          </ThemedText>
        </ThemedView>
      </Pressable>
    );
  },
);

// The tab router reads its triggers from the direct children of the tab list's
// single child, so the padded row and the rounded bar live in one component.
function TabBarFrame({ children, style: _style, ...rest }: ViewProps) {
  return (
    <View {...rest} style={styles.listRow}>
      <ThemedView type="backgroundElement" style={styles.bar}>
        {children}
      </ThemedView>
    </View>
  );
}

// Each tab's screen in a boundary of its own: a failing tab leaves the tab bar working.
const renderTab: typeof defaultTabsSlotRender = (descriptor, options) =>
  defaultTabsSlotRender(
    { ...descriptor, render: () => <ScreenErrorBoundary>{descriptor.render()}</ScreenErrorBoundary> },
    options,
  );

export function TabLayout() {
  const { t } = useTranslation();
  return (
    <Tabs style={styles.root}>
      <TabList asChild>
        <TabBarFrame>
          <ThemedText type="smallBold" style={styles.appTitle}>
            {t('library.appTitle')}
          </ThemedText>
          {TABS.map((tab) => (
            <TabTrigger key={tab.name} name={tab.name} href={tab.href} asChild>
              <TabButton label={t(tab.labelKey)} icon={tab.icon} testID={tab.testID} />
            </TabTrigger>
          ))}
        </TabBarFrame>
      </TabList>
      <TabSlot style={styles.slot} renderFn={renderTab} />
    </Tabs>
  );
}

const styles = StyleSheet.create({
  root: { flex: 1 },
  listRow: {
    width: '100%',
    flexDirection: 'row',
    justifyContent: 'center',
    paddingLeft: Spacing.three,
    paddingRight: Spacing.three,
    paddingTop: Spacing.three,
    paddingBottom: Spacing.two,
  },
  bar: {
    flexDirection: 'row',
    alignItems: 'center',
    flexGrow: 1,
    // Never wider than the window: a narrow window wraps the tabs rather than
    // pushing the bar past its edges.
    flexShrink: 1,
    minWidth: 0,
    maxWidth: MaxContentWidth,
    // The icons make the row wider than a bare label row; a little less side
    // padding keeps five long labels on one line, and a narrow window wraps
    // rather than cutting a tab off.
    flexWrap: 'wrap',
    paddingVertical: Spacing.two,
    paddingHorizontal: Spacing.three,
    borderRadius: Spacing.five,
    gap: Spacing.two,
  },
  appTitle: { marginRight: 'auto' },
  tab: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.half + Spacing.half,
    paddingVertical: Spacing.one,
    // Narrow enough that the Vietnamese labels stay on one line at the
    // smallest window (800 wide).
    paddingHorizontal: Spacing.two + Spacing.one,
    borderRadius: Spacing.three,
  },
  slot: { flex: 1 },
});
