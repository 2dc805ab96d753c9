// Colour tokens, spacing, fonts and chrome helpers shared by every screen.
import { BOARD_PALETTE, type BoardPalette, type ColorMode } from './boardPalette';
import { ms } from './scale';
import { composite, toHexColor } from './contrast';

export type AppTheme = {
  text: string;
  background: string;
  backgroundElement: string;
  backgroundSelected: string;
  textSecondary: string;
};
export type ThemeColor = keyof AppTheme;

export function woodAppTheme(palette: BoardPalette): AppTheme {
  return {
    text: palette.line,
    background: palette.woodLight,
    backgroundElement: palette.tableElement,
    backgroundSelected: palette.tableBorder,
    textSecondary: palette.muted,
  };
}

export const WOOD_APP_THEME: Record<ColorMode, AppTheme> = {
  // The board's muted brown is too light for secondary text over the wood's
  // darker grain; this one keeps 4.5:1 against all of it.
  // The selected background is a shade lighter than the board's border tone,
  // so body text on a selected chip reads as well.
  light: { ...woodAppTheme(BOARD_PALETTE.light), textSecondary: '#5f3d1d', backgroundSelected: '#cba872' },
  // The dark board's line colour is too warm for body text.
  dark: { ...woodAppTheme(BOARD_PALETTE.dark), text: '#efe6d4' },
};

/**
 * The darkest and the lightest colour of the wood texture behind the screens
 * (the artwork test holds the drawn image to these bounds). Texts drawn
 * straight on the wood are measured against both.
 */
export const WOOD_TEXTURE_TONES = { darkest: '#cdb380', lightest: '#f5e4b8' } as const;

/** The dark mode's shade over the wood: deep enough for light text on the texture's lightest grain. */
export const WOOD_DARK_OVERLAY = { color: '#1c0e06', opacity: 0.75 } as const;

/** The extreme colours a text drawn straight on the wood of `mode` may lie on. */
export function woodBackdrops(mode: ColorMode): string[] {
  const tones = [WOOD_TEXTURE_TONES.darkest, WOOD_TEXTURE_TONES.lightest];
  if (mode === 'light') return tones;
  return tones.map((t) => toHexColor(composite(WOOD_DARK_OVERLAY.color, WOOD_DARK_OVERLAY.opacity, t)));
}

export type PlayAccent = {
  primary: string;
  primaryPressed: string;
  primaryFg: string;
  surface: string;
  border: string;
  muted: string;
};

export const PLAY_ACCENT: Record<ColorMode, PlayAccent> = {
  light: {
    primary: '#2f7a4f',
    primaryPressed: '#1e5c3a',
    primaryFg: BOARD_PALETTE.light.woodLight,
    surface: BOARD_PALETTE.light.woodLight,
    border: BOARD_PALETTE.light.tableBorder,
    muted: '#5a7a4a',
  },
  dark: {
    primary: '#7ec79b',
    primaryPressed: '#5a9e74',
    primaryFg: BOARD_PALETTE.dark.frameDark,
    surface: BOARD_PALETTE.dark.tableElement,
    border: BOARD_PALETTE.dark.tableBorder,
    muted: '#9cc9ad',
  },
};

export const Spacing = {
  half: ms(2),
  one: ms(4),
  two: ms(8),
  three: ms(16),
  four: ms(24),
  five: ms(32),
  six: ms(64),
} as const;

export const BottomTabInset = 0;
export const MaxContentWidth = 800;

export const Fonts = {
  sans: 'var(--font-display)',
  serif: 'var(--font-serif)',
  rounded: 'var(--font-rounded)',
  mono: 'var(--font-mono)',
} as const;

/** Accent of the onboarding, introduction and forced-update screens. */
export const ONBOARDING_ACCENT = '#d49a38';
/** Labels on the accent's buttons: white on this amber is only 2.4:1, this deep brown over 7:1. */
export const ONBOARDING_BUTTON_LABEL = '#2a1608';
/** The dark pill under the introduction's step label: the accent alone is too light to read on the wood. */
export const ONBOARDING_STEP_BACKING = '#4a2810';

export function woodPanelChrome(theme: AppTheme) {
  return { backgroundColor: theme.backgroundElement, borderColor: theme.backgroundSelected };
}

export function woodControlChrome(palette: BoardPalette, active = false) {
  return {
    backgroundColor: active ? palette.frameDark : palette.frame,
    borderColor: active ? palette.woodLight : palette.frameDark,
    color: palette.pieceFace,
  };
}

/** "system" follows the web view's preferred scheme. */
export function resolveColorScheme(
  preference: 'light' | 'dark' | 'system',
  system: string | null | undefined,
): ColorMode {
  if (preference === 'system') return system === 'dark' ? 'dark' : 'light';
  return preference;
}

export { BOARD_PALETTE, type BoardPalette, type ColorMode };
