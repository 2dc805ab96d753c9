// One import for screens: the theme kit.
export { BOARD_PALETTE, sideColor, moveArrowColor, type BoardPalette, type ColorMode, type Side } from './boardPalette';
export {
  WOOD_APP_THEME,
  woodAppTheme,
  PLAY_ACCENT,
  Spacing,
  BottomTabInset,
  MaxContentWidth,
  Fonts,
  ONBOARDING_ACCENT,
  ONBOARDING_STEP_BACKING,
  ONBOARDING_BUTTON_LABEL,
  WOOD_TEXTURE_TONES,
  WOOD_DARK_OVERLAY,
  woodBackdrops,
  woodPanelChrome,
  woodControlChrome,
  resolveColorScheme,
  type AppTheme,
  type ThemeColor,
  type PlayAccent,
} from './theme';
export * from './colors';
export { s, vs, ms, mvs, GUIDELINE_BASE_WIDTH, SCALE_WIDTH_CAP } from './scale';
export { ASO, asoSectionId, asoBookId, asoMethodId, asoTabId } from './aso';
export {
  useTheme,
  useThemeMode,
  useColorScheme,
  useThemePreference,
  useResolvedColorScheme,
  useBoardPalette,
  usePlayAccent,
} from './useTheme';
export { ThemedText, type ThemedTextType } from './ThemedText';
export { ThemedView } from './ThemedView';
export { WoodTableFill, WoodHeaderFill, WoodAppShell, WoodScreen } from './WoodSurfaces';
export { useThemeStore, type ThemePreference } from './themePreferenceStore';
export { BannerSlot, SteadyScrollView } from './StableLayout';
export { contrastRatio, readableOn, composite, toHexColor, relativeLuminance } from './contrast';
