// The remote-settings and analytics service. It is used only when the build
// carries its configuration; otherwise nothing is loaded and nothing is sent.
import type { FirebaseApp } from 'firebase/app';
import type { RemoteConfig } from 'firebase/remote-config';
import Constants from 'expo-constants';
import { FIREBASE_WEB_CONFIG, isFirebaseWebConfigReady } from './endpoints';
import { isDesktopShell } from './host/hostBridge';
import { shellAppVersion } from './host/shell';
import {
  REMOTE_CONFIG_DEFAULTS,
  REMOTE_CONFIG_FETCH_INTERVAL_MS,
  REMOTE_CONFIG_FETCH_TIMEOUT_MS,
  defaultAccessConfig,
  fetchFailedAccessConfig,
  readDataCdnBaseUrl,
  readStartupResult,
  type RemoteRead,
  type StartupFetchResult,
} from './remoteSettings';
import { DATA_CDN_BASE_URL } from './endpoints';

export { isFirebaseWebConfigReady };

let appPromise: Promise<FirebaseApp | null> | undefined;

export function getFirebaseWebApp(): Promise<FirebaseApp | null> {
  appPromise ??= (async () => {
    if (!isFirebaseWebConfigReady()) return null;
    try {
      const { getApps, initializeApp } = await import('firebase/app');
      const existing = getApps()[0];
      if (existing) return existing;
      const { measurementId, ...rest } = FIREBASE_WEB_CONFIG;
      const m = measurementId.trim();
      return initializeApp(m ? { ...rest, measurementId: m } : rest);
    } catch {
      return null;
    }
  })();
  return appPromise;
}

type RemoteClient = { config: RemoteConfig; lib: typeof import('firebase/remote-config') };
let remotePromise: Promise<RemoteClient | null> | undefined;

function getRemoteConfig(): Promise<RemoteClient | null> {
  remotePromise ??= (async () => {
    const app = await getFirebaseWebApp();
    if (!app) return null;
    try {
      const lib = await import('firebase/remote-config');
      if (!(await lib.isSupported())) return null;
      const config = lib.getRemoteConfig(app);
      config.settings.minimumFetchIntervalMillis = REMOTE_CONFIG_FETCH_INTERVAL_MS;
      config.settings.fetchTimeoutMillis = REMOTE_CONFIG_FETCH_TIMEOUT_MS;
      config.defaultConfig = { ...REMOTE_CONFIG_DEFAULTS };
      return { config, lib };
    } catch {
      return null;
    }
  })();
  return remotePromise;
}

/** Fetches and activates; answers a reader of the values in force, or null without a service. Rejects when the fetch fails. */
async function fetchAndActivate(): Promise<RemoteRead | null> {
  const client = await getRemoteConfig();
  if (!client) return null;
  await client.lib.fetchAndActivate(client.config);
  return (key) => client.lib.getValue(client.config, key).asString();
}

export async function getAppVersion(): Promise<string> {
  if (isDesktopShell()) {
    const v = (await shellAppVersion())?.trim();
    if (v) return v;
  }
  const own = (Constants.expoConfig?.version ?? '').trim();
  return own || '0.0.0';
}

export async function bootstrapRemoteConfig(): Promise<StartupFetchResult> {
  let read: RemoteRead | null;
  try {
    read = await fetchAndActivate();
  } catch {
    return fetchFailedAccessConfig();
  }
  if (!read) return defaultAccessConfig();
  try {
    return readStartupResult(read, await getAppVersion());
  } catch {
    return fetchFailedAccessConfig();
  }
}

export async function fetchDataCdnBaseUrl(): Promise<string> {
  try {
    const read = await fetchAndActivate();
    return read ? readDataCdnBaseUrl(read) : DATA_CDN_BASE_URL;
  } catch {
    return DATA_CDN_BASE_URL;
  }
}
