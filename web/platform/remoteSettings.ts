// Remote settings: values that may change after release, with compiled-in
// defaults. Pure rules here; the service connection is in firebaseService.ts.
import { APP_DOWNLOAD_URL, DATA_CDN_BASE_URL, TTS_CDN_BASE_URL, isContentUrl, isHttpsUrl } from './endpoints';

export const REMOTE_CONFIG_KEYS = {
  minAppVersion: 'min_app_version',
  desktopDownloadUrl: 'desktop_download_url',
  dataCdnBaseUrl: 'data_cdn_base_url',
  appShareUrl: 'app_share_url',
  messengerUrl: 'messenger_url',
} as const;

export const REMOTE_CONFIG_DEFAULTS: Record<string, string> = {
  min_app_version: '0.0.0',
  desktop_download_url: APP_DOWNLOAD_URL,
  data_cdn_base_url: DATA_CDN_BASE_URL,
  app_share_url: APP_DOWNLOAD_URL,
  messenger_url: '',
};

export const REMOTE_CONFIG_FETCH_INTERVAL_MS = 3_600_000;
export const REMOTE_CONFIG_FETCH_TIMEOUT_MS = 5_000;

export type ForceUpdateInfo = { required: true; currentVersion: string; minimumVersion: string; storeUrl: string };
export type StartupFetchResult = {
  forceUpdate: ForceUpdateInfo | null;
  appShareUrl: string | null;
  messengerUrl: string | null;
};
/** Reads one remote value as text; the service answers the default for keys it does not hold. */
export type RemoteRead = (key: string) => string;

export const defaultAccessConfig = (): StartupFetchResult => ({
  forceUpdate: null,
  appShareUrl: APP_DOWNLOAD_URL,
  messengerUrl: '',
});
export const fetchFailedAccessConfig = (): StartupFetchResult => ({
  forceUpdate: null,
  appShareUrl: null,
  messengerUrl: null,
});

function parseVersion(text: string): [number, number, number] {
  const core = text.trim().split(/[-+]/, 1)[0] ?? '';
  const parts = core.split('.').slice(0, 3);
  const nums = parts.map((p) => {
    const m = /^\d+/.exec(p);
    return m ? parseInt(m[0], 10) : 0;
  });
  while (nums.length < 3) nums.push(0);
  return nums as [number, number, number];
}

export function compareVersions(a: string, b: string): -1 | 0 | 1 {
  const x = parseVersion(a);
  const y = parseVersion(b);
  for (let i = 0; i < 3; i++) {
    if (x[i]! < y[i]!) return -1;
    if (x[i]! > y[i]!) return 1;
  }
  return 0;
}

export function isVersionBelow(a: string, b: string): boolean {
  return compareVersions(a, b) === -1;
}

/**
 * The key's address, trimmed, when it is an https address (and passes `accept`);
 * otherwise the fallback. Settings come from outside, so nothing else is taken.
 */
export function readRemoteUrl(
  read: RemoteRead,
  key: string,
  fallback: string,
  accept: (url: string) => boolean = isHttpsUrl,
): string {
  const value = read(key).trim();
  return value !== '' && accept(value) ? value : fallback;
}

export function readDesktopDownloadUrl(read: RemoteRead): string {
  return readRemoteUrl(read, REMOTE_CONFIG_KEYS.desktopDownloadUrl, APP_DOWNLOAD_URL);
}

export function readForceUpdateInfo(
  read: RemoteRead,
  currentVersion: string,
  storeUrl: string,
): ForceUpdateInfo | null {
  const minimum = read(REMOTE_CONFIG_KEYS.minAppVersion).trim();
  if (minimum === '' || !isVersionBelow(currentVersion, minimum)) return null;
  return { required: true, currentVersion, minimumVersion: minimum, storeUrl };
}

/**
 * A messenger address from the settings: empty, or one that opens as https
 * (an address without a scheme gets "https://" when it is opened).
 */
export function readMessengerUrl(read: RemoteRead): string {
  const value = read(REMOTE_CONFIG_KEYS.messengerUrl).trim();
  if (value === '') return '';
  const withScheme = /^[a-z][a-z0-9+.-]*:/i.test(value) ? value : `https://${value}`;
  return isHttpsUrl(withScheme) ? value : '';
}

export function readStartupResult(read: RemoteRead, currentVersion: string): StartupFetchResult {
  return {
    forceUpdate: readForceUpdateInfo(read, currentVersion, readDesktopDownloadUrl(read)),
    appShareUrl: readRemoteUrl(read, REMOTE_CONFIG_KEYS.appShareUrl, APP_DOWNLOAD_URL),
    messengerUrl: readMessengerUrl(read),
  };
}

/** The base address of book data: only an https address on a content host replaces the default. */
export function readDataCdnBaseUrl(read: RemoteRead): string {
  return readRemoteUrl(read, REMOTE_CONFIG_KEYS.dataCdnBaseUrl, DATA_CDN_BASE_URL, isContentUrl);
}

export function ttsCdnBaseUrl(base: string): string {
  const b = base.endsWith('/') ? base.slice(0, -1) : base;
  return b.endsWith('/data') ? `${b.slice(0, -5)}/tts` : TTS_CDN_BASE_URL;
}
