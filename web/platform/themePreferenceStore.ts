import { persistedStore, type RestoredFlag } from './storage/persistedStore';

export type ThemePreference = 'light' | 'dark' | 'system';

type ThemeState = RestoredFlag & {
  preference: ThemePreference;
  setPreference: (preference: ThemePreference) => void;
};

const THEME_PREFERENCES: readonly ThemePreference[] = ['light', 'dark', 'system'];

export const useThemeStore = persistedStore<ThemeState>(
  {
    name: 'theme-preference',
    partialize: (s) => ({ preference: s.preference }),
    // An unknown stored value must not reach the colour code.
    merge: (stored, current) => {
      const p = (stored as Partial<ThemeState> | undefined)?.preference;
      return { ...current, preference: p && THEME_PREFERENCES.includes(p) ? p : current.preference };
    },
    bootCritical: { hostReadTimeoutMs: 5000 },
  },
  (set) => ({
    preference: 'system',
    _hasHydrated: false,
    setPreference: (preference) => set({ preference }),
  }),
);
