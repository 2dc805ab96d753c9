// The user's engine options ("engine-settings"), kept for the whole app.

import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
import { DEFAULT_ENGINE_SETTINGS, normalizeEngineSettings, type EngineSettings } from './engineSettings';

type EngineSettingsState = RestoredFlag & {
  settings: EngineSettings;
  setSettings: (settings: EngineSettings) => void;
};

export const useEngineSettingsStore = persistedStore<EngineSettingsState>(
  {
    name: 'engine-settings',
    partialize: (s) => ({ settings: s.settings }),
    // Whatever an older or damaged record holds, the settings come back valid.
    merge: (persisted, current) => ({
      ...current,
      settings: normalizeEngineSettings((persisted as { settings?: unknown } | null)?.settings),
    }),
  },
  (set) => ({
    settings: { ...DEFAULT_ENGINE_SETTINGS },
    _hasHydrated: false,
    setSettings: (settings) => set({ settings: normalizeEngineSettings(settings) }),
  }),
);
