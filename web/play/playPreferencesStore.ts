// Persisted store "play-preferences": the last settings of play against the
// engine; null until the player first confirms the setup screen.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
import { PLAY_PREFERENCES_VERSION, migratePlayPreferencesState, type PlayPreferences } from './playPreferences';

type State = RestoredFlag & {
  preferences: PlayPreferences | null;
  setPreferences: (preferences: PlayPreferences) => void;
};

export const usePlayPreferenceStore = persistedStore<State>(
  {
    name: 'play-preferences',
    version: PLAY_PREFERENCES_VERSION,
    partialize: (s) => ({ preferences: s.preferences }),
    migrate: (persisted, version) => migratePlayPreferencesState(persisted, version) as Partial<State>,
  },
  (set) => ({
    preferences: null,
    _hasHydrated: false,
    setPreferences: (preferences) =>
      set({
        preferences: {
          engineSides: { ...preferences.engineSides },
          depth: preferences.depth,
          coach: preferences.coach,
        },
      }),
  }),
);
