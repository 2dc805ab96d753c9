// Accent colours of the library's rows, by accent key and colour mode.
import type { ColorMode } from '../platform/themeKit';

export type LibraryAccentKey = 'vkr' | 'qtb' | 'sha' | 'qzg';

export const LIBRARY_ACCENTS: Readonly<Record<LibraryAccentKey, Readonly<Record<ColorMode, string>>>> = {
  vkr: { light: '#b02d2c', dark: '#fe665f' },
  qtb: { light: '#c47a10', dark: '#ffdea5' },
  sha: { light: '#2f7a4f', dark: '#7ec79b' },
  qzg: { light: '#3a4ba5', dark: '#8a99e8' },
};

export function libraryAccent(key: LibraryAccentKey, mode: ColorMode): string {
  return LIBRARY_ACCENTS[key][mode];
}
