// The translation instance, set up once when the page's code loads. It starts
// in the system language; the stored preference is applied when the locale
// store has been restored.
//
// Each language's dictionary is its own script chunk (about 45 KB each), loaded
// when that language is first shown: the first screen carries only the one it
// speaks. The instance switches to a language only once its dictionary is in,
// so no screen ever shows bare keys while a dictionary is on its way.
import { useSyncExternalStore } from 'react';
import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { markBoot } from './bootMarks';
import { detectSystemLocale, LOCALE_CODES, type LocaleCode } from './locale';

/** A dictionary file: the namespaces "ui" and "notation", each a tree of texts. */
export type Dictionary = Record<string, Record<string, unknown>>;

const DICTIONARY_CHUNKS: Record<LocaleCode, () => Promise<unknown>> = {
  vi: () => import('../../assets/i18n/vi.json'),
  en: () => import('../../assets/i18n/en.json'),
  zh: () => import('../../assets/i18n/zh.json'),
  'zh-Hant': () => import('../../assets/i18n/zh-Hant.json'),
};

let fetchDictionary: (code: LocaleCode) => Promise<unknown> = (code) => DICTIONARY_CHUNKS[code]();

/** Where dictionaries come from (component tests, whose module loader has no script chunks, read the files). */
export function setDictionarySource(source: (code: LocaleCode) => Promise<unknown>): void {
  fetchDictionary = source;
}

const FALLBACK_LOCALE: LocaleCode = 'vi';

if (!i18n.isInitialized) {
  void i18n.use(initReactI18next).init({
    lng: detectSystemLocale(),
    fallbackLng: FALLBACK_LOCALE,
    supportedLngs: [...LOCALE_CODES],
    nonExplicitSupportedLngs: true,
    ns: ['ui', 'notation'],
    defaultNS: 'ui',
    // Texts are rendered as React text, never as HTML, so escaping would only
    // show entities to the user.
    interpolation: { escapeValue: false },
    returnNull: false,
    initAsync: false,
  });
}

/** Puts a dictionary into the instance (the component tests install all four up front). */
export function installDictionary(code: LocaleCode, dictionary: Dictionary): void {
  for (const [ns, texts] of Object.entries(dictionary)) i18n.addResourceBundle(code, ns, texts, true, true);
}

export function hasDictionary(code: LocaleCode): boolean {
  return i18n.hasResourceBundle(code, 'ui');
}

const loading = new Map<LocaleCode, Promise<void>>();

/** Loads a language's dictionary once; later calls share the first load. */
export function loadDictionary(code: LocaleCode): Promise<void> {
  if (hasDictionary(code)) return Promise.resolve();
  let pending = loading.get(code);
  if (!pending) {
    pending = fetchDictionary(code)
      .then(
        (m) => {
          const mod = m as { default?: Dictionary } & Dictionary;
          installDictionary(code, (mod.default ?? mod) as Dictionary);
          markBoot(`dictionary ${code}`);
        },
        (error: unknown) => {
          // A chunk of the page's own files that does not load is a broken
          // install: go on with no texts of that language (Vietnamese ones or
          // the keys show) rather than wait for ever.
          installDictionary(code, { ui: {}, notation: {} });
          throw error;
        },
      )
      .finally(() => loading.delete(code));
    loading.set(code, pending);
  }
  return pending;
}

let requested: LocaleCode | null = null;
let fallbackTimer: ReturnType<typeof setTimeout> | null = null;

/** How long after a language is first shown the Vietnamese fallback follows. */
export const FALLBACK_DELAY_MS = 1500;

/**
 * Shows the page in `code`: loads its dictionary first, then switches. When
 * several switches overlap, the last one asked for wins. Missing keys fall back
 * to Vietnamese, whose dictionary follows in the background a little later.
 */
export function applyLocale(code: LocaleCode): void {
  requested = code;
  const switchTo = () => {
    if (requested !== code) return;
    if (i18n.language !== code) void i18n.changeLanguage(code);
    if (code !== FALLBACK_LOCALE && !hasDictionary(FALLBACK_LOCALE) && !fallbackTimer) {
      // After the first screen, which has every text it needs.
      fallbackTimer = setTimeout(() => void loadDictionary(FALLBACK_LOCALE).catch(() => {}), FALLBACK_DELAY_MS);
    }
  };
  if (hasDictionary(code)) {
    switchTo();
    return;
  }
  loadDictionary(code).then(switchTo, switchTo);
}

/** The language the page is shown in, once its dictionary is in; null before. */
export function shownLocale(): LocaleCode | null {
  const code = i18n.language as LocaleCode;
  return (LOCALE_CODES as readonly string[]).includes(code) && hasDictionary(code) ? code : null;
}

function subscribeShownLocale(onChange: () => void): () => void {
  i18n.on('languageChanged', onChange);
  i18n.store.on('added', onChange);
  return () => {
    i18n.off('languageChanged', onChange);
    i18n.store.off('added', onChange);
  };
}

export function useShownLocale(): LocaleCode | null {
  return useSyncExternalStore(subscribeShownLocale, shownLocale, shownLocale);
}

// The system language is the likeliest first language: fetch it while the
// stored preference is being read.
applyLocale(detectSystemLocale());

export default i18n;
