// Usage reporting. Events go to the analytics service only when the build is
// configured for it; without a configuration every function here does nothing.
// Tests install a recording sink through `setAnalyticsSink`.
import { isFirebaseWebConfigReady } from './endpoints';

export type AnalyticsParams = Record<string, string | number | boolean>;

export type AnalyticsSink = {
  logEvent(name: string, params?: AnalyticsParams): void;
  setUserProperty(name: string, value: string): void;
  setCollectionEnabled(enabled: boolean): void;
};

let sinkPromise: Promise<AnalyticsSink | null> | undefined;

async function firebaseSink(): Promise<AnalyticsSink | null> {
  if (!isFirebaseWebConfigReady()) return null;
  // Loaded on first use: pure-logic code and its tests never pull in the service client.
  const { getFirebaseWebApp } = require('./firebaseService') as typeof import('./firebaseService');
  const app = await getFirebaseWebApp();
  if (!app) return null;
  try {
    const lib = await import('firebase/analytics');
    if (!(await lib.isSupported())) return null;
    const analytics = lib.getAnalytics(app);
    return {
      logEvent: (name, params) => lib.logEvent(analytics, name, params),
      setUserProperty: (name, value) => lib.setUserProperties(analytics, { [name]: value }),
      setCollectionEnabled: (enabled) => lib.setAnalyticsCollectionEnabled(analytics, enabled),
    };
  } catch {
    return null;
  }
}

export function getAnalyticsSink(): Promise<AnalyticsSink | null> {
  sinkPromise ??= firebaseSink();
  return sinkPromise;
}

/** Replaces the sink (tests); null restores the service's own. */
export function setAnalyticsSink(sink: AnalyticsSink | null): void {
  sinkPromise = sink ? Promise.resolve(sink) : undefined;
}

export type RecordedAnalytics = AnalyticsSink & {
  events: { name: string; params?: AnalyticsParams }[];
  properties: Record<string, string>;
  collection: boolean | null;
};

export function createRecordingAnalytics(): RecordedAnalytics {
  const rec: RecordedAnalytics = {
    events: [],
    properties: {},
    collection: null,
    logEvent: (name, params) => void rec.events.push(params ? { name, params } : { name }),
    setUserProperty: (name, value) => void (rec.properties[name] = value),
    setCollectionEnabled: (enabled) => void (rec.collection = enabled),
  };
  return rec;
}

function send(use: (sink: AnalyticsSink) => void): void {
  void getAnalyticsSink()
    .then((sink) => {
      if (sink) use(sink);
    })
    .catch(() => {});
}

export function setWebAnalyticsCollectionEnabled(enabled: boolean): void {
  send((s) => s.setCollectionEnabled(enabled));
}

export function logEvent(name: string, params?: AnalyticsParams): void {
  send((s) => s.logEvent(name, params));
}

export function setUserProperty(name: string, value: string): void {
  send((s) => s.setUserProperty(name, value));
}

export function initAnalytics(isDesktop: () => boolean): void {
  setWebAnalyticsCollectionEnabled(true);
  let platform = 'web';
  try {
    platform = isDesktop() ? 'desktop' : 'web';
  } catch {
    // counts as the web
  }
  setUserProperty('app_platform', platform);
}

export function logScreenView(screen: string, screenClass?: string): void {
  logEvent('screen_view', { firebase_screen: screen, firebase_screen_class: screenClass ?? screen });
}

/** Splits a record key "book:item" at its last colon. */
export function parseProgressKey(key: string): { book_key: string; item_id: number } | null {
  const i = key.lastIndexOf(':');
  if (i <= 0) return null;
  const rest = key.slice(i + 1);
  // Item numbers are plain digits; "1e3", "0x10" or " 5" are not item numbers.
  if (!/^\d+$/.test(rest)) return null;
  const id = Number(rest);
  if (!Number.isSafeInteger(id)) return null;
  return { book_key: key.slice(0, i), item_id: id };
}

/** Builds a screen name from a path and its query: "/book/vkr/5?mode=solve". */
export function screenName(path: string, params: Record<string, unknown>): string {
  const p = path || '/';
  const items: string[] = [];
  for (const [name, value] of Object.entries(params)) {
    const values = Array.isArray(value) ? value : [value];
    for (const v of values) {
      if (v === null || v === undefined || v === '') continue;
      items.push(`${name}=${String(v)}`);
    }
  }
  return items.length ? `${p}?${items.join('&')}` : p;
}

type ItemRecord = { bookKey: string; itemId: number | string };

export const trackViewCatalog = (bookKey: string) => logEvent('view_catalog', { book_key: bookKey });
export const trackSelectCatalogItem = (r: ItemRecord) =>
  logEvent('select_catalog_item', { book_key: r.bookKey, item_id: r.itemId });
export const trackViewItem = (r: ItemRecord & { mode: 'study' | 'solve' }) =>
  logEvent('view_item', { book_key: r.bookKey, item_id: r.itemId, mode: r.mode });
export function trackBookmarkToggle(recordKey: string, added: boolean): void {
  const parsed = parseProgressKey(recordKey);
  if (!parsed) return;
  logEvent('bookmark_toggle', { ...parsed, action: added ? 'add' : 'remove' });
}
export function trackSolveComplete(recordKey: string | undefined, r: { mistakes: number; hintsUsed: number }): void {
  const parsed = recordKey ? parseProgressKey(recordKey) : null;
  logEvent('solve_complete', { ...(parsed ?? {}), mistakes: r.mistakes, hints_used: r.hintsUsed });
}
type PlayRecord = { bookKey?: string; itemId?: number | string };
function bookParams(r: PlayRecord): AnalyticsParams {
  return r.bookKey != null && r.itemId != null ? { book_key: r.bookKey, item_id: r.itemId } : {};
}
export const trackPlayStart = (
  r: PlayRecord & { source: 'book' | 'position' | 'free'; depth: number; humanSide: string },
) => logEvent('play_start', { source: r.source, depth: r.depth, human_side: r.humanSide, ...bookParams(r) });
export const trackPlayEnd = (
  r: PlayRecord & { outcome: 'win' | 'loss' | 'draw'; moveCount: number; depth: number; rated: boolean },
) =>
  logEvent('play_end', {
    outcome: r.outcome,
    move_count: r.moveCount,
    depth: r.depth,
    rated: r.rated,
    ...bookParams(r),
  });
export const trackEngineFromItem = (bookKey: string, itemId: number | string) =>
  logEvent('engine_from_item', { book_key: bookKey, item_id: itemId });
export const trackGameReviewOpen = (gameId: string) => logEvent('game_review_open', { game_id: gameId });
export function trackPreferenceChange(kind: string, value: string): void {
  logEvent('preference_change', { kind, value });
  if (kind === 'locale') setUserProperty('app_language', value);
  if (kind === 'theme') setUserProperty('app_theme', value);
}
export const trackAppIntroDone = (outcome: 'completed' | 'skipped', lastPage: number, source: string) =>
  logEvent('app_intro_done', { outcome, last_page: lastPage, source });
export const trackShareBoardStart = (source: string) => logEvent('share_board_start', { source });
export const trackShareBoardResult = (source: string, result: string) =>
  logEvent('share_board_result', { source, result });
export const trackShareApp = (source: string, result: string) => logEvent('share_app', { source, result });
export const trackMessengerContactTap = (source: string) => logEvent('messenger_contact_tap', { source });
