import { persistedStore, type RestoredFlag } from './storage/persistedStore';
import { APP_DOWNLOAD_URL } from './endpoints';

type AccessConfigFields = { appShareUrl: string; messengerUrl: string };
type AccessConfigState = RestoredFlag &
  AccessConfigFields & {
    setAppShareUrl: (url: string) => void;
    setMessengerUrl: (url: string) => void;
  };

/** Older and current records alike: empty share addresses fall back to the download page. */
export function normalizeAccessConfig(stored: unknown): AccessConfigFields {
  const s = (stored && typeof stored === 'object' ? stored : {}) as Partial<Record<keyof AccessConfigFields, unknown>>;
  const share = typeof s.appShareUrl === 'string' ? s.appShareUrl : '';
  const messenger = typeof s.messengerUrl === 'string' ? s.messengerUrl.trim() : '';
  return { appShareUrl: share === '' ? APP_DOWNLOAD_URL : share, messengerUrl: messenger };
}

export const useAccessConfigStore = persistedStore<AccessConfigState>(
  {
    name: 'access-config',
    version: 3,
    partialize: (s) => ({ appShareUrl: s.appShareUrl, messengerUrl: s.messengerUrl }),
    migrate: (stored) => normalizeAccessConfig(stored) as Partial<AccessConfigState>,
    merge: (stored, current) => ({ ...current, ...normalizeAccessConfig(stored) }),
  },
  (set) => ({
    appShareUrl: APP_DOWNLOAD_URL,
    messengerUrl: '',
    _hasHydrated: false,
    setAppShareUrl: (appShareUrl) => set({ appShareUrl }),
    setMessengerUrl: (messengerUrl) => set({ messengerUrl }),
  }),
);
