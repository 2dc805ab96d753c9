// Every outside address the page knows, in one place. Each is a build setting
// (an EXPO_PUBLIC_* variable read at export time) with the product's own
// address as its default. Metro only inlines `process.env.EXPO_PUBLIC_…` when
// it is written out literally, hence the repetition below.

function setting(value: string | undefined, fallback: string): string {
  const v = (value ?? '').trim();
  return v === '' ? fallback : v;
}

function origin(value: string): string {
  return value.replace(/\/+$/, '');
}

/** The content origin: book data, narration, the engine network and the recognition models. */
export const DATA_GATEWAY_ORIGIN = origin(setting(process.env.EXPO_PUBLIC_CONTENT_ORIGIN, 'https://cdn.corvessa.app'));
export const DATA_CDN_BASE_URL = `${DATA_GATEWAY_ORIGIN}/data`;
export const TTS_CDN_BASE_URL = `${DATA_GATEWAY_ORIGIN}/tts`;

/** The public model hub's folder of the recognition models, tried when the content origin fails. */
export const MODEL_HUB_BASE_URL = origin(
  setting(process.env.EXPO_PUBLIC_MODEL_HUB_URL, 'https://huggingface.co/corvessa/xiangqi-recognition/resolve/main'),
);

/** The product's web site: legal pages and the download page. */
export const SITE_URL = origin(setting(process.env.EXPO_PUBLIC_SITE_URL, 'https://corvessa.app'));
export const APP_DOWNLOAD_URL = `${SITE_URL}/app`;

/** Hosts of the support messenger's links, used to shorten a conversation address. */
export const MESSENGER_SHORT_HOST = setting(process.env.EXPO_PUBLIC_MESSENGER_SHORT_HOST, 'm.me');
export const MESSENGER_WEB_HOST = setting(process.env.EXPO_PUBLIC_MESSENGER_WEB_HOST, 'messenger.com');
export const SOCIAL_NETWORK_HOSTS: readonly string[] = setting(
  process.env.EXPO_PUBLIC_SOCIAL_NETWORK_HOSTS,
  'facebook.com,fb.com,m.facebook.com',
)
  .split(',')
  .map((h) => h.trim().toLowerCase())
  .filter(Boolean);

/** Configuration of the remote-settings and analytics service; empty unless given at build time. */
export const FIREBASE_WEB_CONFIG = {
  apiKey: (process.env.EXPO_PUBLIC_FIREBASE_API_KEY ?? '').trim(),
  authDomain: (process.env.EXPO_PUBLIC_FIREBASE_AUTH_DOMAIN ?? '').trim(),
  databaseURL: (process.env.EXPO_PUBLIC_FIREBASE_DATABASE_URL ?? '').trim(),
  projectId: (process.env.EXPO_PUBLIC_FIREBASE_PROJECT_ID ?? '').trim(),
  storageBucket: (process.env.EXPO_PUBLIC_FIREBASE_STORAGE_BUCKET ?? '').trim(),
  messagingSenderId: (process.env.EXPO_PUBLIC_FIREBASE_MESSAGING_SENDER_ID ?? '').trim(),
  appId: (process.env.EXPO_PUBLIC_FIREBASE_APP_ID ?? '').trim(),
  measurementId: (process.env.EXPO_PUBLIC_FIREBASE_MEASUREMENT_ID ?? '').trim(),
};

/** Whether the build carries the service's configuration; without it nothing is loaded and nothing is sent. */
export function isFirebaseWebConfigReady(): boolean {
  return FIREBASE_WEB_CONFIG.appId !== '';
}

/** An absolute https address, the only kind we take from remote settings. */
export function isHttpsUrl(text: string): boolean {
  try {
    const u = new URL(text);
    return u.protocol === 'https:' && u.hostname !== '';
  } catch {
    return false;
  }
}

/** Hosts the page may fetch content from (the host checks its own list again). */
export const CONTENT_HOSTS: readonly string[] = [new URL(DATA_GATEWAY_ORIGIN).hostname.toLowerCase()];

/** An https address on one of the content hosts. */
export function isContentUrl(text: string): boolean {
  if (!isHttpsUrl(text)) return false;
  return CONTENT_HOSTS.includes(new URL(text).hostname.toLowerCase());
}

/**
 * Origins of the remote-settings and analytics service (its installations,
 * settings, configuration and collection endpoints). The page reaches them
 * only when the service is configured at build time.
 */
export const SERVICE_ORIGINS: readonly string[] = [
  'https://firebaseinstallations.googleapis.com',
  'https://firebaseremoteconfig.googleapis.com',
  'https://firebase.googleapis.com',
  'https://www.google-analytics.com',
];

/**
 * Every outside origin the page itself connects to: the content origin, and
 * the service's when it is configured. The build writes them into the export
 * (scripts/write-connect-origins.ts) and the host allows the page no others.
 */
export function connectOrigins(): string[] {
  return [new URL(DATA_GATEWAY_ORIGIN).origin, ...(FIREBASE_WEB_CONFIG.appId ? SERVICE_ORIGINS : [])];
}
