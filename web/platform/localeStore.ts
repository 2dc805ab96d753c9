import { useTranslation } from 'react-i18next';
import { persistedStore, type RestoredFlag } from './storage/persistedStore';
import { applyLocale } from './i18n';
import {
  formatNotationForLocale,
  isLocalePreference,
  resolveLocale,
  type LocaleCode,
  type LocalePreference,
} from './locale';

type LocaleFields = {
  preference: LocalePreference;
  hasChosenLocale: boolean;
  hasSeenAppIntro: boolean;
};

type LocaleState = RestoredFlag &
  LocaleFields & {
    setPreference: (preference: LocalePreference) => void;
    completeLocaleOnboarding: (preference: LocalePreference) => void;
    completeAppIntro: () => void;
  };

const bool = (v: unknown, fallback: boolean) => (typeof v === 'boolean' ? v : fallback);

/** Brings a stored locale record of any version to the current form. */
export function migrateLocaleState(stored: unknown, version: number): LocaleFields {
  const s = (stored && typeof stored === 'object' ? stored : {}) as Record<string, unknown>;
  const preference = isLocalePreference(s.preference) ? s.preference : 'system';
  if (version < 1) {
    // Versions without first-run screens: their users have been through them already.
    return { preference, hasChosenLocale: true, hasSeenAppIntro: true };
  }
  if (version === 1) {
    const chosen = bool(s.hasChosenLocale, false);
    return { preference, hasChosenLocale: chosen, hasSeenAppIntro: chosen };
  }
  return {
    preference,
    hasChosenLocale: bool(s.hasChosenLocale, false),
    hasSeenAppIntro: bool(s.hasSeenAppIntro, false),
  };
}

export const useLocaleStore = persistedStore<LocaleState>(
  {
    name: 'locale-preference',
    version: 2,
    partialize: (s) => ({
      preference: s.preference,
      hasChosenLocale: s.hasChosenLocale,
      hasSeenAppIntro: s.hasSeenAppIntro,
    }),
    migrate: (stored, version) => migrateLocaleState(stored, version) as Partial<LocaleState>,
    onRestored: (state) => applyLocale(resolveLocale(state.preference)),
    bootCritical: { hostReadTimeoutMs: 5000 },
  },
  (set) => ({
    preference: 'system',
    hasChosenLocale: false,
    hasSeenAppIntro: false,
    _hasHydrated: false,
    setPreference: (preference) => {
      set({ preference });
      applyLocale(resolveLocale(preference));
    },
    completeLocaleOnboarding: (preference) => {
      set({ preference, hasChosenLocale: true });
      applyLocale(resolveLocale(preference));
    },
    completeAppIntro: () => set({ hasSeenAppIntro: true }),
  }),
);

export function useLocalePreference() {
  const preference = useLocaleStore((s) => s.preference);
  const setPreference = useLocaleStore((s) => s.setPreference);
  const hasChosenLocale = useLocaleStore((s) => s.hasChosenLocale);
  const completeLocaleOnboarding = useLocaleStore((s) => s.completeLocaleOnboarding);
  const hasSeenAppIntro = useLocaleStore((s) => s.hasSeenAppIntro);
  const completeAppIntro = useLocaleStore((s) => s.completeAppIntro);
  const isReady = useLocaleStore((s) => s._hasHydrated);
  return {
    preference,
    setPreference,
    hasChosenLocale,
    completeLocaleOnboarding,
    hasSeenAppIntro,
    completeAppIntro,
    resolvedLocale: resolveLocale(preference),
    isReady,
  };
}

export function useLocalizedNotation(): { locale: LocaleCode; format: (move: string) => string } {
  // Re-render on language changes as well as on preference changes.
  useTranslation();
  const resolved = resolveLocale(useLocaleStore((s) => s.preference));
  const locale: LocaleCode = resolved === 'en' || resolved === 'zh' || resolved === 'zh-Hant' ? resolved : 'vi';
  return { locale, format: (move: string) => formatNotationForLocale(move, locale) };
}
