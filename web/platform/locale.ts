// Interface languages, system-language detection and the label helpers that
// depend on the language. Pure: the translation instance lives in i18n.ts.

export type LocaleCode = 'vi' | 'en' | 'zh' | 'zh-Hant';
export type LocalePreference = LocaleCode | 'system';

export const LOCALE_CODES: readonly LocaleCode[] = ['vi', 'en', 'zh', 'zh-Hant'];
export const LOCALE_PREFERENCES: readonly LocalePreference[] = ['system', 'vi', 'en', 'zh', 'zh-Hant'];

/**
 * Every language named in its own words and script, wherever a language is
 * offered: someone who has landed in a language they cannot read must still
 * recognise their own. `english` is the line shown under it on the first-run
 * choice.
 */
export const LANGUAGE_NAMES: Readonly<Record<LocaleCode, { native: string; english: string }>> = {
  vi: { native: 'Tiếng Việt', english: 'Vietnamese' },
  en: { native: 'English', english: 'English' },
  zh: { native: '简体中文', english: 'Simplified Chinese' },
  'zh-Hant': { native: '繁體中文', english: 'Traditional Chinese (Taiwan)' },
};

export function isLocalePreference(value: unknown): value is LocalePreference {
  return typeof value === 'string' && (LOCALE_PREFERENCES as readonly string[]).includes(value);
}

export type SystemLocale = { languageTag: string; languageCode: string; regionCode: string | null };

/** Splits a language tag into language, region and script the way Intl does, with a plain fallback. */
export function parseLanguageTag(tag: string): SystemLocale {
  try {
    const l = new Intl.Locale(tag);
    return { languageTag: tag, languageCode: l.language.toLowerCase(), regionCode: l.region ?? null };
  } catch {
    const [lang = ''] = tag.split('-');
    return { languageTag: tag, languageCode: lang.toLowerCase(), regionCode: null };
  }
}

export function isTraditionalChineseLocale(locale: SystemLocale): boolean {
  if (locale.languageCode !== 'zh') return false;
  const region = (locale.regionCode ?? '').toUpperCase();
  if (region === 'TW' || region === 'HK' || region === 'MO') return true;
  const tag = locale.languageTag.toLowerCase();
  return tag.includes('hant') || tag.includes('-tw') || tag.includes('-hk');
}

/** Only the first preferred language counts; anything unsupported gives Vietnamese. */
export function localeFromLanguageTag(tag: string): LocaleCode {
  const locale = parseLanguageTag(tag);
  if (isTraditionalChineseLocale(locale)) return 'zh-Hant';
  if (locale.languageCode === 'zh') return 'zh';
  if (locale.languageCode === 'vi' || locale.languageCode === 'en') return locale.languageCode;
  return 'vi';
}

function firstPreferredLanguageTag(): string {
  try {
    const { getLocales } = require('expo-localization') as typeof import('expo-localization');
    const tag = getLocales()[0]?.languageTag;
    if (tag) return tag;
  } catch {
    // not in a web view (tests); ask the platform directly below
  }
  const nav = (globalThis as { navigator?: { languages?: readonly string[]; language?: string } }).navigator;
  const fromNavigator = nav?.languages?.[0] ?? nav?.language;
  if (fromNavigator) return fromNavigator;
  try {
    const fromDates = Intl.DateTimeFormat().resolvedOptions().locale;
    if (fromDates) return fromDates;
  } catch {
    // fall through
  }
  return 'en-US';
}

export function detectSystemLocale(): LocaleCode {
  return localeFromLanguageTag(firstPreferredLanguageTag());
}

export function resolveLocale(preference: LocalePreference): LocaleCode {
  return preference === 'system' ? detectSystemLocale() : preference;
}

// ---------------------------------------------------------------------------
// Move notation

const PIECE_LETTERS: Record<string, Record<Exclude<LocaleCode, 'vi'>, string>> = {
  Tg: { en: 'K', zh: '帅', 'zh-Hant': '帥' },
  P: { en: 'C', zh: '炮', 'zh-Hant': '炮' },
  M: { en: 'H', zh: '马', 'zh-Hant': '馬' },
  X: { en: 'R', zh: '车', 'zh-Hant': '車' },
  T: { en: 'E', zh: '相', 'zh-Hant': '相' },
  S: { en: 'A', zh: '士', 'zh-Hant': '士' },
  C: { en: 'P', zh: '兵', 'zh-Hant': '兵' },
};
// Tg before T, so the king is never read as an elephant.
const PIECE_CODES = ['Tg', 'P', 'M', 'X', 'T', 'S', 'C'] as const;

/** Rewrites the piece letter of a Vietnamese move text into the language's own letter. */
export function formatNotationForLocale(move: string, code: LocaleCode): string {
  if (!move || code === 'vi') return move;
  let text = move.trim();
  let marks = '';
  for (;;) {
    const mark = text.endsWith('(T)') ? '(T)' : text.endsWith('(S)') ? '(S)' : null;
    if (!mark) break;
    text = text.slice(0, -3).trim();
    marks = mark + marks;
  }
  let prefix = '';
  const first = text.charAt(0);
  if ((first === 't' || first === 'h') && PIECE_CODES.some((c) => text.slice(1).startsWith(c))) {
    prefix = first;
    text = text.slice(1);
  }
  const piece = PIECE_CODES.find((c) => text.startsWith(c));
  if (!piece) return move;
  return prefix + PIECE_LETTERS[piece][code] + text.slice(piece.length) + marks;
}

// ---------------------------------------------------------------------------
// Catalogue labels

type T = (key: string, values?: Record<string, unknown>) => string;

export function formatItemUnit(unit: string, t: T, lower = false): string {
  if (unit === 'cuc') return t(lower ? 'library.unitCucLower' : 'library.unitCuc');
  return t(lower ? 'library.unitBaiLower' : 'library.unitBai');
}

export function formatItemTitle(unit: string, n: number | string, t: T): string {
  return `${formatItemUnit(unit, t)} ${n}`;
}

export function formatSectionIncludes(count: number, unit: string, t: T): string {
  return t('catalog.sectionIncludes', { count, unit: formatItemUnit(unit, t, true) });
}

export type CatalogGroup = {
  kind: 'chapter' | 'volume' | 'volumeRange' | string;
  n?: number;
  start?: number;
  end?: number;
};

export function formatCatalogGroupLabel(group: CatalogGroup, t: T): string {
  if (group.kind === 'chapter') return t('library.chapter', { n: group.n });
  if (group.kind === 'volumeRange') return t('library.volumeRange', { start: group.start, end: group.end });
  return t('library.volume', { n: group.n });
}

export type LibraryChip = { kind: string; count?: number; label?: string; unit?: string };

export function formatLibraryChipLabel(chip: LibraryChip, t: T): string {
  if (chip.label) return chip.label;
  switch (chip.kind) {
    case 'volumes':
      return t('library.volumes', { count: chip.count });
    case 'items':
      return t(chip.unit === 'bai' ? 'library.itemsBai' : 'library.itemsCuc', { count: chip.count });
    case 'chapters':
      return t('library.chapters', { count: chip.count });
    case 'openingCuc':
      return t('library.openingCuc', { count: chip.count });
    default:
      return '';
  }
}
