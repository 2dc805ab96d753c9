import { useEffect, useRef } from 'react';
import { useGlobalSearchParams, usePathname, useSegments } from 'expo-router';
import { logScreenView, screenName, setUserProperty } from '../platform/analytics';
import { resolveLocale } from '../platform/locale';
import { useLocaleStore } from '../platform/localeStore';
import { useThemeStore } from '../platform/themePreferenceStore';

export function AnalyticsIdentitySync() {
  const themeReady = useThemeStore((s) => s._hasHydrated);
  const theme = useThemeStore((s) => s.preference);
  const localeReady = useLocaleStore((s) => s._hasHydrated);
  const locale = useLocaleStore((s) => s.preference);
  useEffect(() => {
    if (themeReady) setUserProperty('app_theme', theme);
  }, [themeReady, theme]);
  useEffect(() => {
    if (!localeReady) return;
    setUserProperty('app_language', locale);
    setUserProperty('resolved_locale', resolveLocale(locale));
  }, [localeReady, locale]);
  return null;
}

export function AnalyticsScreenTracker() {
  const pathname = usePathname();
  const params = useGlobalSearchParams();
  const segments = useSegments() as string[];
  const last = useRef<string | null>(null);
  // Path parameters are already in the path; only the query belongs after "?".
  const pathParams = new Set(segments.map((s) => /^\[(?:\.\.\.)?(.+)\]$/.exec(s)?.[1]).filter(Boolean));
  const query = Object.fromEntries(Object.entries(params).filter(([k]) => !pathParams.has(k)));
  const name = screenName(pathname, query);
  useEffect(() => {
    if (name === last.current) return;
    last.current = name;
    logScreenView(name);
  }, [name]);
  return null;
}
