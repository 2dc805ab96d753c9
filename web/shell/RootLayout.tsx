// The page's root: the wood shell around the boot gate.
import { useEffect, useRef, useState } from 'react';
import { ActivityIndicator, StyleSheet, View } from 'react-native';
import { Stack, ThemeProvider } from 'expo-router';
import { applyLocale, useShownLocale } from '../platform/i18n';
import { markBoot } from '../platform/bootMarks';
import { WoodAppShell, WoodScreen } from '../platform/WoodSurfaces';
import { ScreenErrorBoundary } from './ScreenErrorBoundary';
import { UnreadableRecordsNotice } from './UnreadableRecordsNotice';
import { useBoardPalette } from '../platform/useTheme';
import { useThemeStore } from '../platform/themePreferenceStore';
import { useLocalePreference } from '../platform/localeStore';
import { useForceUpdate } from './forceUpdate';
import { AppIntroScreen, ForceUpdateScreen, LanguageOnboardingScreen } from './OnboardingScreens';
import {
  cancelIdleCallbackHandle,
  scheduleIdleCallback,
  useAppNavigationTheme,
  useStackScreenOptions,
} from '../platform/navigation';
import { AnalyticsIdentitySync, AnalyticsScreenTracker } from './AnalyticsTrackers';
import { FeatureTourProvider, ReviewPromptModal } from '../platform/FeatureTour';
import { initAnalytics } from '../platform/analytics';
import { restoreFirstScreenStores } from './firstScreenStores';
import { firstScreenRoutesReady } from './firstScreenRoutes';
import { isDesktopShell } from '../platform/host/hostBridge';
import { defaultAccessConfig, type StartupFetchResult } from '../platform/remoteSettings';
import { isFirebaseWebConfigReady } from '../platform/endpoints';
import { setBookDataClient } from '../content/dataClientPort';
import { pageBookDataClient } from '../content/dataClient';

// Book content comes through the page's data client from the first screen on.
setBookDataClient(pageBookDataClient);

export type BootDeps = {
  fetchRemoteSettings: () => Promise<StartupFetchResult>;
  /** Theme and language, then the stores the home screen shows. */
  restoreStores: () => Promise<void>;
  /** Every other store: started once the gate has opened and the page is idle. */
  restoreRemainingStores: () => Promise<unknown>;
  /** Started once the gate has opened and the page is idle. */
  startAnalytics: () => void;
  prefetchEngineNetwork: () => void;
  /** Settles when the first screen's route files are in; the gate opens only then. */
  firstScreenReady?: () => Promise<void>;
};

async function defaultFetchRemoteSettings(): Promise<StartupFetchResult> {
  // Without the service the compiled-in settings hold, as the service's own
  // client would answer; its code is not even loaded then.
  if (!isFirebaseWebConfigReady()) return defaultAccessConfig();
  const { bootstrapRemoteConfig } = await import('../platform/firebaseService');
  return bootstrapRemoteConfig();
}

function defaultPrefetchEngineNetwork(): void {
  if (!isDesktopShell()) return;
  import('../engine/pikafishNnue').then((m) => m.prefetchPikafishNnue()).catch(() => {});
}

export const DEFAULT_BOOT_DEPS: BootDeps = {
  fetchRemoteSettings: defaultFetchRemoteSettings,
  restoreStores: restoreFirstScreenStores,
  restoreRemainingStores: () => import('./storeList').then((m) => m.restoreRemainingStores()),
  startAnalytics: () => initAnalytics(isDesktopShell),
  prefetchEngineNetwork: defaultPrefetchEngineNetwork,
  firstScreenReady: firstScreenRoutesReady,
};

function Spinner() {
  const palette = useBoardPalette();
  return (
    <View style={styles.fill} testID="boot.spinner">
      <ActivityIndicator size="large" color={palette.line} />
    </View>
  );
}

function PikafishNnuePrefetch({ prefetch }: { prefetch: () => void }) {
  useEffect(() => {
    // Once the home screen is drawn and the page is idle: the check loads the
    // engine's code and asks the host, none of which the first screen needs.
    const handle = scheduleIdleCallback(() => {
      try {
        prefetch();
      } catch {
        // the play screen asks again and reports problems there
      }
    });
    return () => cancelIdleCallbackHandle(handle);
  }, [prefetch]);
  return null;
}

/** The plain stack screens the main stack declares (the tabs and the intro modal aside). */
export const STACK_SCREENS: readonly string[] = [
  'book/[bookKey]/index',
  'book/[bookKey]/[id]/index',
  'book/[bookKey]/[id]/solve',
  'xqipu/[bookSlug]/index',
  'xqipu/[bookSlug]/[session]/index',
  'xqipu/[bookSlug]/[session]/[id]',
  'play',
  'board-setup',
  'add-book',
  'user-book/[id]/index',
  'user-book/[id]/[itemId]',
  'saved-positions',
  'review',
  'game-review',
];

function MainStack({ deps }: { deps: BootDeps }) {
  const navTheme = useAppNavigationTheme();
  const screenOptions = useStackScreenOptions();
  return (
    <ThemeProvider value={navTheme}>
      <PikafishNnuePrefetch prefetch={deps.prefetchEngineNetwork} />
      <AnalyticsIdentitySync />
      <AnalyticsScreenTracker />
      <ReviewPromptModal />
      <UnreadableRecordsNotice />
      <FeatureTourProvider>
        <Stack
          screenOptions={screenOptions as never}
          screenLayout={({ children }: { children: React.ReactNode }) => (
            <WoodScreen>
              <ScreenErrorBoundary>{children}</ScreenErrorBoundary>
            </WoodScreen>
          )}
        >
          <Stack.Screen
            name="(tabs)"
            options={{ headerShown: false, contentStyle: { backgroundColor: 'transparent' } }}
          />
          {STACK_SCREENS.map((name) => (
            <Stack.Screen key={name} name={name} />
          ))}
          <Stack.Screen name="app-intro" options={{ presentation: 'modal', headerShown: false }} />
        </Stack>
      </FeatureTourProvider>
    </ThemeProvider>
  );
}

export function BootGate({ deps = DEFAULT_BOOT_DEPS }: { deps?: BootDeps }) {
  const themeReady = useThemeStore((s) => s._hasHydrated);
  const { isReady: localeReady, hasChosenLocale, hasSeenAppIntro, resolvedLocale } = useLocalePreference();
  // The first screen waits for its own language's dictionary, so it never
  // shows in the system language first and then switches. Later switches keep
  // the screens mounted: the old language stays until the new one is in.
  const shownLocale = useShownLocale();
  const languageShown = useRef(false);
  if (localeReady && shownLocale === resolvedLocale) languageShown.current = true;
  const update = useForceUpdate(deps.fetchRemoteSettings);
  // Opening with the routes in lets the main stack render the home screen in
  // one pass, without a loading fallback in between.
  const [routesReady, setRoutesReady] = useState(false);
  useEffect(() => {
    let live = true;
    const ready = deps.firstScreenReady?.() ?? Promise.resolve();
    void ready.then(
      () => live && setRoutesReady(true),
      () => live && setRoutesReady(true),
    );
    return () => {
      live = false;
    };
  }, [deps]);
  useEffect(() => {
    void deps.restoreStores().catch(() => {});
  }, [deps]);
  // The store applies its language when it is restored; a record that could
  // not be read leaves it at its defaults without doing so.
  useEffect(() => {
    if (localeReady && !languageShown.current) applyLocale(resolvedLocale);
  }, [localeReady, resolvedLocale]);
  const checking = update.status === 'checking';
  const open = themeReady && languageShown.current && !checking && routesReady;
  useEffect(() => void (themeReady && markBoot('theme restored')), [themeReady]);
  useEffect(() => void (localeReady && markBoot('language restored')), [localeReady]);
  useEffect(() => void (!checking && markBoot('update check done')), [checking]);
  useEffect(() => void (routesReady && markBoot('first screen routes')), [routesReady]);
  useEffect(() => void (open && markBoot('gate open')), [open]);
  // What nothing behind the gate's first screen needs waits until that screen
  // is drawn and the page has a moment: the other stores' code and reads, and
  // analytics.
  useEffect(() => {
    if (!open) return;
    const handle = scheduleIdleCallback(() => {
      void deps.restoreRemainingStores().catch(() => {});
      try {
        deps.startAnalytics();
      } catch {
        // analytics never stands in the way
      }
    });
    return () => cancelIdleCallbackHandle(handle);
  }, [open, deps]);

  if (!open) return <Spinner />;
  if (update.status === 'required') return <ForceUpdateScreen info={update.info} />;
  if (!hasChosenLocale) return <LanguageOnboardingScreen />;
  if (!hasSeenAppIntro) return <AppIntroScreen source="onboarding" />;
  return <MainStack deps={deps} />;
}

export function RootLayout({ deps }: { deps?: BootDeps }) {
  return (
    <WoodAppShell>
      <BootGate deps={deps} />
    </WoodAppShell>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1, alignItems: 'center', justifyContent: 'center' },
});
