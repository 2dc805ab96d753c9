// The translation instance, set up once when the page's code loads. It starts
// in the system language; the stored preference is applied when the locale
// store has been restored.
import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import vi from '../../assets/i18n/vi.json';
import en from '../../assets/i18n/en.json';
import zh from '../../assets/i18n/zh.json';
import zhHant from '../../assets/i18n/zh-Hant.json';
import { detectSystemLocale, LOCALE_CODES, type LocaleCode } from './locale';

export const DICTIONARIES = { vi, en, zh, 'zh-Hant': zhHant } as const;

if (!i18n.isInitialized) {
  void i18n.use(initReactI18next).init({
    resources: DICTIONARIES,
    lng: detectSystemLocale(),
    fallbackLng: 'vi',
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

export function applyLocale(code: LocaleCode): void {
  if (i18n.language !== code) void i18n.changeLanguage(code);
}

export default i18n;
