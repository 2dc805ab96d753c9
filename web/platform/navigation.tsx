// The stack's shared header, the navigation theme and small layout helpers.
import { Pressable, StyleSheet, useWindowDimensions, View } from 'react-native';
import { DarkTheme, DefaultTheme, useRouter, useNavigation } from 'expo-router';
import Ionicons from '@expo/vector-icons/Ionicons';
import { useTranslation } from 'react-i18next';

import { ThemedText } from './ThemedText';
import { WoodHeaderFill } from './WoodSurfaces';
import { ms } from './scale';
import { useBoardPalette, useColorScheme, useTheme } from './useTheme';

export function useAppNavigationTheme() {
  const scheme = useColorScheme();
  const palette = useBoardPalette();
  const base = scheme === 'dark' ? DarkTheme : DefaultTheme;
  return {
    ...base,
    colors: {
      ...base.colors,
      background: 'transparent',
      card: 'transparent',
      border: 'transparent',
      text: palette.line,
    },
  };
}

export function WebStackBackButton() {
  const router = useRouter();
  const navigation = useNavigation();
  const palette = useBoardPalette();
  const { t } = useTranslation();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={t('tour.previous')}
      hitSlop={8}
      onPress={() => (navigation.canGoBack() ? router.back() : router.replace('/'))}
      style={({ pressed }) => [styles.back, { opacity: pressed ? 0.55 : 1 }]}
    >
      <Ionicons name="chevron-back" size={28} color={palette.line} />
    </Pressable>
  );
}

// The title sits centred between the back button and up to three header
// buttons, so it may use the window's width less this much on either side.
const HEADER_SIDE_ROOM = 150;

export function StackHeaderTitle({
  title,
  subtitle,
  tintColor,
}: {
  title: string;
  subtitle?: string;
  tintColor?: string;
}) {
  const theme = useTheme();
  const { width } = useWindowDimensions();
  return (
    <View
      accessible
      accessibilityRole="header"
      accessibilityLabel={subtitle ? `${title}. ${subtitle}` : title}
      style={[styles.titleBox, { maxWidth: Math.max(200, width - 2 * HEADER_SIDE_ROOM) }]}
    >
      {/* A long title that still does not fit wraps once before it is cut. */}
      <ThemedText numberOfLines={2} style={[styles.title, { color: tintColor ?? theme.text }]}>
        {title}
      </ThemedText>
      {subtitle ? (
        <ThemedText numberOfLines={1} themeColor="textSecondary" style={styles.subtitle}>
          {subtitle}
        </ThemedText>
      ) : null}
    </View>
  );
}

const SHARED_HEADER_OPTIONS = {
  headerTransparent: false,
  headerStyle: {
    backgroundColor: 'transparent',
    borderBottomWidth: 0,
    elevation: 0,
    shadowOpacity: 0,
    shadowColor: 'transparent',
  },
  headerShadowVisible: false,
  headerBackground: () => <WoodHeaderFill />,
  headerBackButtonDisplayMode: 'minimal' as const,
  headerBackTitle: '',
  headerLeft: () => <WebStackBackButton />,
  headerTitleAlign: 'center' as const,
  headerTitleContainerStyle: { pointerEvents: 'none' as const },
  headerLeftContainerStyle: { zIndex: 10 },
  headerRightContainerStyle: { zIndex: 10 },
};

type StackOptionsInput = {
  title: string;
  subtitle?: string;
  headerTitle?: unknown;
  [option: string]: unknown;
};

/** Header options for a stack screen: the shared look, its title and an optional subtitle line. */
export function stackOptions({ title, subtitle, headerTitle, ...rest }: StackOptionsInput): Record<string, unknown> {
  const options: Record<string, unknown> = { ...SHARED_HEADER_OPTIONS, ...rest, title };
  if (headerTitle !== undefined) options.headerTitle = headerTitle;
  else if (subtitle)
    options.headerTitle = (props: { children?: string; tintColor?: string }) => (
      <StackHeaderTitle title={title || props.children || ''} subtitle={subtitle} tintColor={props.tintColor} />
    );
  return options;
}

export function useStackScreenOptions() {
  const palette = useBoardPalette();
  return {
    ...SHARED_HEADER_OPTIONS,
    headerTintColor: palette.line,
    contentStyle: { backgroundColor: 'transparent' },
  };
}

export type IdleHandle = { kind: 'idle'; id: number } | { kind: 'timer'; id: ReturnType<typeof setTimeout> };

export function scheduleIdleCallback(callback: () => void): IdleHandle {
  const w = globalThis as { requestIdleCallback?: (cb: () => void) => number };
  if (typeof w.requestIdleCallback === 'function') return { kind: 'idle', id: w.requestIdleCallback(callback) };
  return { kind: 'timer', id: setTimeout(callback, 1) };
}

export function cancelIdleCallbackHandle(handle: IdleHandle | null | undefined): void {
  if (!handle) return;
  const w = globalThis as { cancelIdleCallback?: (id: number) => void };
  if (handle.kind === 'idle') w.cancelIdleCallback?.(handle.id);
  else clearTimeout(handle.id);
}

/** The window's bottom safe-area inset: nothing in a desktop window. */
export function useScreenBottomInset(): number {
  return 0;
}

const styles = StyleSheet.create({
  back: { marginLeft: 8, paddingVertical: 4, paddingRight: 4 },
  titleBox: { alignItems: 'center' },
  title: { fontSize: ms(17), fontWeight: 600, lineHeight: ms(21), textAlign: 'center' },
  subtitle: { fontSize: ms(12), fontWeight: 400, lineHeight: ms(16) },
});
