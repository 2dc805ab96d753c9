import { useEffect, useState } from 'react';
import { useColorScheme as useSystemColorScheme } from 'react-native';
import { BOARD_PALETTE, type BoardPalette, type ColorMode } from './boardPalette';
import { WOOD_APP_THEME, PLAY_ACCENT, resolveColorScheme, type AppTheme, type PlayAccent } from './theme';
import { useThemeStore } from './themePreferenceStore';

export function useResolvedColorScheme(): ColorMode {
  const preference = useThemeStore((s) => s.preference);
  return resolveColorScheme(preference, useSystemColorScheme());
}

export function useThemePreference() {
  const preference = useThemeStore((s) => s.preference);
  const setPreference = useThemeStore((s) => s.setPreference);
  const isReady = useThemeStore((s) => s._hasHydrated);
  const colorScheme = useResolvedColorScheme();
  return { preference, setPreference, colorScheme, isReady };
}

/** Light until the caller has mounted and the theme store is restored, so first frames never flash dark. */
export function useColorScheme(): ColorMode {
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  const restored = useThemeStore((s) => s._hasHydrated);
  const resolved = useResolvedColorScheme();
  return mounted && restored ? resolved : 'light';
}

export function useThemeMode(): ColorMode {
  return useColorScheme() === 'dark' ? 'dark' : 'light';
}

export function useTheme(): AppTheme {
  return WOOD_APP_THEME[useThemeMode()];
}

export function useBoardPalette(): BoardPalette {
  return BOARD_PALETTE[useThemeMode()];
}

export function usePlayAccent(): PlayAccent {
  return PLAY_ACCENT[useThemeMode()];
}
