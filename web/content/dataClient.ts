// The page's data client: fetches content files from the content origin,
// through the host's `http_get_bytes` first and the web view's own fetch as a
// second route, deciphers their envelopes and keeps parsed items in memory for
// as long as the page runs.
import { errorText, isDesktopShell } from '../platform/host/hostBridge';
import { httpGetBytes } from '../platform/host/http';
import { DATA_CDN_BASE_URL, isContentUrl } from '../platform/endpoints';
import { ttsCdnBaseUrl } from '../platform/remoteSettings';
import { raceTimeout } from '../platform/storage/persistedStore';
import type { BookDataClient } from './dataClientPort';
import { commentOverlayEncPath, itemEncPath, versionedDataUrl, xqipuEncPath } from './dataPaths';
import { getDataEncryptionKey } from './dataKey';

/** How long the host gets before the web route is tried. */
export const NATIVE_FETCH_TIMEOUT_MS = 25_000;
/** The web route's wait for status and headers, and then for the whole body. */
export const WEB_HEADERS_TIMEOUT_MS = 15_000;
export const WEB_BODY_TIMEOUT_MS = 20_000;
/** Far above the largest content file; a body past it is refused, not kept. */
export const WEB_MAX_BODY_BYTES = 32 * 1024 * 1024;
export const HTTP_TIMEOUT = 'HTTP timeout';
export const UNEXPECTED_BINARY = 'Unexpected binary CDN response';
export const BODY_TOO_LARGE = 'CDN body failed: body too large';

export type DataVersion = number | string | null | undefined;

/**
 * Why a fetch that learnt no HTTP status failed, as the user is told: no
 * connection at all, a connection that broke off during the body, a
 * redirect the host refused to follow, or a body past the size cap.
 */
export type FetchFailureReason = 'offline' | 'dropped' | 'redirect' | 'tooLarge';

/** The reason a failure's text gives, from the host's texts (and the web route's, after "; window: "). */
export function failureReasonOf(text: string): FetchFailureReason {
  if (/redirect refused|too many redirects|redirect to a bad url/.test(text)) return 'redirect';
  if (text.includes('body too large')) return 'tooLarge';
  if (text.includes('CDN body failed')) return 'dropped';
  return 'offline';
}

/** The one error of content fetches: `offline` when no HTTP status was learnt, and then `reason` says why. */
export class DataFetchError extends Error {
  readonly offline: boolean;
  readonly status?: number;
  readonly reason?: FetchFailureReason;

  constructor(message: string, options: { offline: boolean; status?: number; reason?: FetchFailureReason }) {
    super(message);
    this.name = 'DataFetchError';
    this.offline = options.offline;
    if (options.status !== undefined) this.status = options.status;
    if (options.reason !== undefined) this.reason = options.reason;
  }
}

export function isOfflineError(e: unknown): boolean {
  return e instanceof DataFetchError && e.offline;
}

export function isNotFoundError(e: unknown): boolean {
  return e instanceof DataFetchError && e.status === 404;
}

const RETRYABLE_STATUSES = new Set([429, 502, 503, 504]);

export function isRetryableDataError(e: unknown): boolean {
  return e instanceof DataFetchError && (e.offline || (e.status !== undefined && RETRYABLE_STATUSES.has(e.status)));
}

/** The first "HTTP " and three digits in a failure's text: the only way a status crosses the bridge. */
export function statusInText(text: string): number | undefined {
  const m = /HTTP (\d{3})/.exec(text);
  return m ? Number(m[1]) : undefined;
}

/**
 * A failed fetch as a `DataFetchError`: "{label} {url}: {status}" when the
 * text names a status, else "{label} from {url}: {text}{offlineHint}", offline.
 */
export function toDataFetchError(error: unknown, url: string, label: string, offlineHint = ''): DataFetchError {
  const text = errorText(error);
  const status = statusInText(text);
  if (status !== undefined) return new DataFetchError(`${label} ${url}: ${status}`, { offline: false, status });
  return new DataFetchError(`${label} from ${url}: ${text}${offlineHint}`, {
    offline: true,
    reason: failureReasonOf(text),
  });
}

/** The host's answer as bytes: arrays of numbers, raw buffers and typed views. */
export function bytesFromAnswer(answer: unknown): Uint8Array {
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error(UNEXPECTED_BINARY);
}

function hostOf(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return url;
  }
}

async function readBounded(res: Response): Promise<Uint8Array> {
  const declared = Number(res.headers.get('content-length') ?? NaN);
  if (declared > WEB_MAX_BODY_BYTES) throw new Error(BODY_TOO_LARGE);
  if (!res.body) return new Uint8Array(await res.arrayBuffer());
  const reader = res.body.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > WEB_MAX_BODY_BYTES) {
      void reader.cancel().catch(() => {});
      throw new Error(BODY_TOO_LARGE);
    }
    chunks.push(value);
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.byteLength;
  }
  return out;
}

function isAbortError(e: unknown): boolean {
  return e !== null && typeof e === 'object' && (e as { name?: unknown }).name === 'AbortError';
}

/**
 * The web view's own fetch. Only content hosts are asked (the same rule the
 * host applies); the headers and then the body each have a time limit, and
 * the request is aborted when the call ends, whatever the outcome.
 */
export async function webFetchBytes(url: string, headers?: Record<string, string>): Promise<Uint8Array> {
  if (!isContentUrl(url)) throw new Error(`host not allowed: ${hostOf(url)}`);
  const controller = new AbortController();
  try {
    const res = await raceTimeout(
      fetch(url, { headers, signal: controller.signal }),
      WEB_HEADERS_TIMEOUT_MS,
      HTTP_TIMEOUT,
    );
    if (!res.ok) throw Object.assign(new Error(`HTTP ${res.status}`), { status: res.status });
    return await raceTimeout(readBounded(res), WEB_BODY_TIMEOUT_MS, HTTP_TIMEOUT);
  } catch (e) {
    if (isAbortError(e)) throw new Error(HTTP_TIMEOUT);
    throw e;
  } finally {
    controller.abort();
  }
}

/**
 * Bytes of a content URL. In the desktop web view the host fetches them
 * (given 25 s); when that fails for any reason the web view's fetch is tried,
 * and when both fail the error names both: "{native}; window: {web}". A
 * native answer that comes too late is ignored.
 */
export async function fetchCdnBytes(url: string, headers?: Record<string, string>): Promise<Uint8Array> {
  if (!isDesktopShell()) return webFetchBytes(url, headers);
  try {
    const answer = await raceTimeout(httpGetBytes(url, headers ?? {}), NATIVE_FETCH_TIMEOUT_MS, HTTP_TIMEOUT);
    return bytesFromAnswer(answer);
  } catch (nativeError) {
    try {
      return await webFetchBytes(url, headers);
    } catch (webError) {
      throw new Error(`${errorText(nativeError)}; window: ${errorText(webError)}`);
    }
  }
}

/**
 * Request headers that prove the request comes from the application. The
 * desktop host has no signing module, so requests carry none: nothing of the
 * kind ever leaves the application.
 */
export function signDataRequest(_url: string): Record<string, string> | undefined {
  return undefined;
}

// --- base address ------------------------------------------------------------

type BaseResolver = () => Promise<string>;

async function remoteDataBase(): Promise<string> {
  // Loaded on first use: pure-logic code and its tests never pull in the service client.
  const { fetchDataCdnBaseUrl } = await import('../platform/firebaseService');
  return fetchDataCdnBaseUrl();
}

let baseResolver: BaseResolver = remoteDataBase;
let resolvedBase: string | undefined;

function withoutOneSlash(base: string): string {
  return base.endsWith('/') ? base.slice(0, -1) : base;
}

async function rawDataBase(): Promise<string> {
  try {
    return await baseResolver();
  } catch {
    return DATA_CDN_BASE_URL;
  }
}

/** The data base address, resolved at the first fetch and kept. */
export async function getDataBaseUrl(): Promise<string> {
  if (resolvedBase !== undefined) return resolvedBase;
  const base = withoutOneSlash(await rawDataBase());
  resolvedBase = base;
  return base;
}

/** The narration base that goes with the data base ("/data" becomes "/tts"). Not kept here. */
export async function resolveTtsBaseUrl(): Promise<string> {
  return ttsCdnBaseUrl(await rawDataBase());
}

/** Replaces where the base comes from and forgets the resolved one (tests). Null restores the remote setting. */
export function setDataBaseResolver(resolver: BaseResolver | null): void {
  baseResolver = resolver ?? remoteDataBase;
  resolvedBase = undefined;
}

// --- enciphered files ----------------------------------------------------------

/** Cache and in-flight key: the path alone without a version, else {path}#{version}. */
export function dataCacheKey(path: string, version?: DataVersion): string {
  return version === undefined || version === null || version === '' ? path : `${path}#${version}`;
}

const OFFLINE_HINT = '. If this is a browser, the content origin must send CORS headers (Access-Control-Allow-Origin).';

// Keyed by path and version, so that a call for one version never receives
// the bytes of another.
const inFlight = new Map<string, Promise<Uint8Array>>();

/** The envelope bytes of a data file; fails with `DataFetchError`. Concurrent calls share one request. */
export function fetchEncryptedBytes(path: string, version?: DataVersion): Promise<Uint8Array> {
  const key = dataCacheKey(path, version);
  const pending = inFlight.get(key);
  if (pending) return pending;
  const request = (async () => {
    const url = versionedDataUrl(await getDataBaseUrl(), path, version);
    try {
      return await fetchCdnBytes(url, signDataRequest(url));
    } catch (e) {
      throw toDataFetchError(e, url, 'Failed to fetch encrypted data', OFFLINE_HINT);
    }
  })().finally(() => {
    if (inFlight.get(key) === request) inFlight.delete(key);
  });
  inFlight.set(key, request);
  return request;
}

// The cipher's module builds its AES tables when it loads, so it is loaded on
// the first decipher rather than with the first screen, which deciphers
// nothing. A failed load is forgotten so that the next call tries again.
let cipherModule: Promise<typeof import('./envelope')> | null = null;

function loadCipher(): Promise<typeof import('./envelope')> {
  if (!cipherModule) {
    cipherModule = import('./envelope');
    cipherModule.catch(() => {
      cipherModule = null;
    });
  }
  return cipherModule;
}

/** The plaintext of a data file's envelope, under the configured key. */
export async function decryptDataPayload(bytes: Uint8Array): Promise<Uint8Array> {
  const { decryptEnvelope } = await loadCipher();
  return decryptEnvelope(bytes, getDataEncryptionKey());
}

/** The plaintext of a data file's envelope as text. */
export async function decryptDataJson(bytes: Uint8Array): Promise<string> {
  const { plaintextToText } = await loadCipher();
  return plaintextToText(await decryptDataPayload(bytes));
}

/** Longest deciphered item text parsed at all, far above any real item. */
export const MAX_ITEM_TEXT_LENGTH = 4 * 1024 * 1024;
export const ITEM_TOO_LARGE = 'Data file too large';

const itemCache = new Map<string, unknown>();

/**
 * The parsed JSON of an enciphered file, fetched once per path and version
 * for the life of the page. The cached object itself is returned: callers
 * do not change it. Failures (fetch, envelope, JSON) are never cached.
 */
export async function loadEncryptedCuc<T = unknown>(path: string, version?: DataVersion): Promise<T> {
  const key = dataCacheKey(path, version);
  if (itemCache.has(key)) return itemCache.get(key) as T;
  const bytes = await fetchEncryptedBytes(path, version);
  const text = await decryptDataJson(bytes);
  // Parsing a huge text already costs the page dearly; no item comes near this.
  if (text.length > MAX_ITEM_TEXT_LENGTH) throw new Error(ITEM_TOO_LARGE);
  const value = JSON.parse(text) as T;
  itemCache.set(key, value);
  return value;
}

/** The cached value, without fetching; undefined when there is none. */
export function peekEncryptedCuc<T = unknown>(path: string, version?: DataVersion): T | undefined {
  return itemCache.get(dataCacheKey(path, version)) as T | undefined;
}

export function clearEncryptedCucCache(): void {
  itemCache.clear();
}

/** A data file's plaintext as text, fetched afresh (its callers keep what they parse). */
export async function loadEncryptedText(path: string, version?: DataVersion): Promise<string> {
  return decryptDataJson(await fetchEncryptedBytes(path, version));
}

/** The data client as the registry, the opening collection and the overlays reach it. */
export const pageBookDataClient: BookDataClient = {
  loadEncryptedCuc,
  peekEncryptedCuc,
  loadEncryptedText,
  itemEncPath,
  xqipuEncPath,
  commentOverlayEncPath,
};
