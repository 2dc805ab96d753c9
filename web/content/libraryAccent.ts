// Accent colours of the library's rows, by accent key and colour mode.
import type { ColorMode } from '../platform/themeKit';
import { LIBRARY_ACCENT_COLORS } from '../platform/colors';

export type LibraryAccentKey = 'vkr' | 'qtb' | 'sha' | 'qzg';

export const LIBRARY_ACCENTS: Readonly<Record<LibraryAccentKey, Readonly<Record<ColorMode, string>>>> =
  LIBRARY_ACCENT_COLORS;

export function libraryAccent(key: LibraryAccentKey, mode: ColorMode): string {
  return LIBRARY_ACCENTS[key][mode];
}
