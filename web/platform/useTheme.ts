import { useEffect, useState } from 'react';
import { useColorScheme as useSystemColorScheme } from 'react-native';
import { BOARD_PALETTE, type BoardPalette, type ColorMode } from './boardPalette';
import { WOOD_APP_THEME, PLAY_ACCENT, resolveColorScheme, type AppTheme, type PlayAccent } from './theme';
import { mirroredThemePreference, useThemeStore } from './themePreferenceStore';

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

let bootScheme: ColorMode | undefined;

/**
 * The theme of the first frames, before the stored choice is read: the one the
 * static first frame was drawn in (the mirrored choice), else light. Read once
 * per page load.
 */
export function bootColorScheme(): ColorMode {
  if (bootScheme === undefined) {
    const systemDark = typeof window !== 'undefined' && window.matchMedia?.('(prefers-color-scheme: dark)').matches;
    bootScheme = resolveColorScheme(mirroredThemePreference() ?? 'light', systemDark ? 'dark' : 'light');
  }
  return bootScheme;
}

/**
 * The boot theme until the caller has mounted and the theme store is restored,
 * so first frames never flash the other theme.
 */
export function useColorScheme(): ColorMode {
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  const restored = useThemeStore((s) => s._hasHydrated);
  const resolved = useResolvedColorScheme();
  return mounted && restored ? resolved : bootColorScheme();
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
