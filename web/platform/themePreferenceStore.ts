import { persistedStore, storageGetString, storageSetString, type RestoredFlag } from './storage/persistedStore';

export type ThemePreference = 'light' | 'dark' | 'system';

type ThemeState = RestoredFlag & {
  preference: ThemePreference;
  setPreference: (preference: ThemePreference) => void;
};

const THEME_PREFERENCES: readonly ThemePreference[] = ['light', 'dark', 'system'];

const isThemePreference = (v: unknown): v is ThemePreference => THEME_PREFERENCES.includes(v as ThemePreference);

/**
 * The key of a copy of the theme choice in the web view's local storage. The
 * host's record stays the one that counts; the copy only lets the static first
 * frame (public/boot.js, which reads it before any of our scripts) and
 * the first render draw in the right theme before the record is read.
 */
export const THEME_MIRROR_KEY = 'theme-mirror';

/** The mirrored theme choice, or null when there is none (first run, a plain browser without storage). */
export function mirroredThemePreference(): ThemePreference | null {
  try {
    const text = storageGetString(THEME_MIRROR_KEY);
    return isThemePreference(text) ? text : null;
  } catch {
    return null;
  }
}

function mirrorThemePreference(preference: ThemePreference): void {
  try {
    if (mirroredThemePreference() !== preference) storageSetString(THEME_MIRROR_KEY, preference);
  } catch {
    // the next start draws its first frame light, as without a mirror
  }
}

export const useThemeStore = persistedStore<ThemeState>(
  {
    name: 'theme-preference',
    partialize: (s) => ({ preference: s.preference }),
    // An unknown stored value must not reach the colour code.
    merge: (stored, current) => {
      const p = (stored as Partial<ThemeState> | undefined)?.preference;
      return { ...current, preference: p && isThemePreference(p) ? p : current.preference };
    },
    onRestored: (state) => mirrorThemePreference(state.preference),
    bootCritical: { hostReadTimeoutMs: 5000 },
  },
  (set) => ({
    preference: 'system',
    _hasHydrated: false,
    setPreference: (preference) => {
      set({ preference });
      mirrorThemePreference(preference);
    },
  }),
);
