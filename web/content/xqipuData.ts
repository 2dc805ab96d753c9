// The opening-book collection: nine openings, their numbered sessions, and
// each session's games cut into chapters of 12 for reading. The catalogue is
// compiled into the page; each game is an item record fetched like a book
// item. Pure: no React.
import type { Cuc } from '../xiangqi/cuc';
import type { CatalogGroup } from './bookIndexData';
import { adjacentInOrder } from './bookRegistry';
import { bookDataClient, loadCucOrNull, peekCuc } from './dataClientPort';
import { XQIPU_SOURCE } from './generated/xqipuSources';

export const XQIPU_ITEMS_PER_CHAPTER = 12;

/** Compiled form: per opening, each session as [games] or [games, dataVersion]. */
export interface XqipuSource {
  sourceSite: string;
  openings: {
    slug: string;
    title: string;
    titleZh: string;
    parentTermId: number;
    sessions: ([number] | [number, number])[];
  }[];
}

export interface XqipuOpening {
  slug: string;
  title: string;
  titleZh: string;
  parentTermId: number;
  sessionCount: number;
  totalGames: number;
  totalChapters: number;
  availableGames: number;
}

export interface XqipuOpenings {
  version: 1;
  sourceSite: string;
  openings: XqipuOpening[];
}

export interface XqipuBookSession {
  session: number;
  slug: string;
  dir: string;
  key: string;
  title: string;
  titleZh: string;
  termId: number;
  totalGames: number;
  totalChapters: number;
  availableGames: number;
}

export interface XqipuBookData {
  book: { slug: string; title: string; titleZh: string; parentTermId: number };
  sessionCount: number;
  totalGames: number;
  totalChapters: number;
  availableGames: number;
  sessions: XqipuBookSession[];
}

export interface XqipuSessionData {
  title: string;
  titleZh: string;
  source: string;
  bookSlug: string;
  session: number;
  sessionDir: string;
  termId: number;
  totalItems: number;
  availableItems: number;
  dataVersion?: number;
}

// ---------------------------------------------------------------------------
// Chapter arithmetic

function isCount(n: unknown): n is number {
  return typeof n === 'number' && Number.isInteger(n) && n >= 1;
}

export function xqipuChapterCount(total: number): number {
  return isCount(total) ? Math.ceil(total / XQIPU_ITEMS_PER_CHAPTER) : 0;
}

export function xqipuChapterOfId(id: number): number {
  return isCount(id) ? Math.ceil(id / XQIPU_ITEMS_PER_CHAPTER) : 0;
}

export function xqipuIndexInGroup(id: number): number {
  return isCount(id) ? ((id - 1) % XQIPU_ITEMS_PER_CHAPTER) + 1 : id;
}

export function xqipuCatalogItemTitle(id: number): string {
  return `Bài ${xqipuIndexInGroup(id)}`;
}

export function xqipuChapterTitleRaw(n: number): string {
  return `Chương ${n}`;
}

export function xqipuChapterKey(n: number): string {
  return `chuong-${String(n).padStart(2, '0')}`;
}

export function xqipuChapterItemIds(n: number, total: number): number[] {
  if (!isCount(n)) return [];
  const first = (n - 1) * XQIPU_ITEMS_PER_CHAPTER + 1;
  if (first > total) return [];
  const last = Math.min(n * XQIPU_ITEMS_PER_CHAPTER, total);
  const out: number[] = [];
  for (let id = first; id <= last; id++) out.push(id);
  return out;
}

export function xqipuSessionItemIds(total: number): number[] {
  const out: number[] = [];
  for (let id = 1; id <= total; id++) out.push(id);
  return out;
}

export function xqipuSessionGroups(total: number): CatalogGroup[] {
  const out: CatalogGroup[] = [];
  for (let n = 1; n <= xqipuChapterCount(total); n++) {
    out.push({
      key: xqipuChapterKey(n),
      label: { kind: 'chapter', n },
      title: xqipuChapterTitleRaw(n),
      itemIds: xqipuChapterItemIds(n, total),
    });
  }
  return out;
}

export function xqipuHasCatalogId(total: number, id: number): boolean {
  return Number.isInteger(id) && id >= 1 && id <= total;
}

// ---------------------------------------------------------------------------
// Records, built on first use from the compiled source

function sessionTitle(title: string, session: number): string {
  return `${title} – Tập ${session}`;
}

function sessionTitleZh(titleZh: string, session: number): string {
  return `${titleZh} 第 ${session} 集`;
}

function sessionKey(session: number): string {
  return `s${String(session).padStart(2, '0')}`;
}

type SourceOpening = XqipuSource['openings'][number];

function buildBookData(o: SourceOpening): XqipuBookData {
  const sessions: XqipuBookSession[] = o.sessions.map(([games], i) => ({
    session: i + 1,
    slug: o.slug,
    dir: sessionKey(i + 1),
    key: sessionKey(i + 1),
    title: sessionTitle(o.title, i + 1),
    titleZh: sessionTitleZh(o.titleZh, i + 1),
    termId: o.parentTermId * 100 + i + 1,
    totalGames: games,
    totalChapters: xqipuChapterCount(games),
    availableGames: games,
  }));
  const sum = (f: (s: XqipuBookSession) => number) => sessions.reduce((n, s) => n + f(s), 0);
  return {
    book: { slug: o.slug, title: o.title, titleZh: o.titleZh, parentTermId: o.parentTermId },
    sessionCount: sessions.length,
    totalGames: sum((s) => s.totalGames),
    totalChapters: sum((s) => s.totalChapters),
    availableGames: sum((s) => s.availableGames),
    sessions,
  };
}

function buildSessionData(o: SourceOpening, session: number): XqipuSessionData {
  const [games, dataVersion] = o.sessions[session - 1];
  const data: XqipuSessionData = {
    title: sessionTitle(o.title, session),
    titleZh: sessionTitleZh(o.titleZh, session),
    source: XQIPU_SOURCE.sourceSite,
    bookSlug: o.slug,
    session,
    sessionDir: sessionKey(session),
    termId: o.parentTermId * 100 + session,
    totalItems: games,
    availableItems: games,
  };
  if (dataVersion != null) data.dataVersion = dataVersion;
  return data;
}

const OPENINGS_BY_SLUG = new Map(XQIPU_SOURCE.openings.map((o) => [o.slug, o]));

/** A table whose records are built the first time they are asked for and kept. */
function lazyTable<T>(build: (key: string) => T | null): { get(key: string): T | null } {
  const made = new Map<string, T | null>();
  return {
    get(key) {
      if (!made.has(key)) made.set(key, build(key));
      return made.get(key)!;
    },
  };
}

export const XQIPU_BOOK_SESSIONS = lazyTable<XqipuBookData>((slug) => {
  const o = OPENINGS_BY_SLUG.get(slug);
  return o ? buildBookData(o) : null;
});

export const XQIPU_SESSION_INDEXES = lazyTable<XqipuSessionData>((key) => {
  const i = key.lastIndexOf(':');
  const o = OPENINGS_BY_SLUG.get(key.slice(0, i));
  const session = Number(key.slice(i + 1));
  if (!o || !Number.isInteger(session) || session < 1 || session > o.sessions.length) return null;
  return buildSessionData(o, session);
});

let openings: XqipuOpenings | null = null;

export function getXqipuOpenings(): XqipuOpenings {
  if (!openings) {
    openings = {
      version: 1,
      sourceSite: XQIPU_SOURCE.sourceSite,
      openings: XQIPU_SOURCE.openings.map((o) => {
        const b = XQIPU_BOOK_SESSIONS.get(o.slug)!;
        return {
          ...b.book,
          sessionCount: b.sessionCount,
          totalGames: b.totalGames,
          totalChapters: b.totalChapters,
          availableGames: b.availableGames,
        };
      }),
    };
  }
  return openings;
}

export function getXqipuOpening(slug: string): XqipuOpening | undefined {
  return getXqipuOpenings().openings.find((o) => o.slug === slug);
}

export function getXqipuBookSessions(slug: string): XqipuBookData | null {
  return XQIPU_BOOK_SESSIONS.get(slug);
}

export function getXqipuSessionIndex(slug: string, session: number): XqipuSessionData | null {
  const record = XQIPU_SESSION_INDEXES.get(`${slug}:${session}`);
  if (!record) return null;
  // Hand out a copy without any per-game lists a record might carry.
  const { groups: _g, items: _i, ...rest } = record as XqipuSessionData & { groups?: unknown; items?: unknown };
  return rest;
}

// ---------------------------------------------------------------------------
// Games

export function xqipuItemAvailable(slug: string, session: number, id: number): boolean {
  const index = getXqipuSessionIndex(slug, session);
  return index !== null && xqipuHasCatalogId(index.totalItems, id);
}
export const hasXqipuCuc = xqipuItemAvailable;

export function loadXqipuCuc(slug: string, session: number, id: number): Promise<Cuc | null> {
  const index = getXqipuSessionIndex(slug, session);
  return loadCucOrNull(bookDataClient().xqipuEncPath(slug, session, id), index?.dataVersion, { id });
}

export async function loadXqipuItem(slug: string, session: number, id: number): Promise<Cuc | null> {
  if (!xqipuItemAvailable(slug, session, id)) return null;
  return loadXqipuCuc(slug, session, id);
}

export function getCachedXqipuItem(slug: string, session: number, id: number): Cuc | null {
  if (!xqipuItemAvailable(slug, session, id)) return null;
  return peekCuc(bookDataClient().xqipuEncPath(slug, session, id), getXqipuSessionIndex(slug, session)?.dataVersion, {
    id,
  });
}

export function xqipuAvailableItemOrder(slug: string, session: number): number[] {
  const index = getXqipuSessionIndex(slug, session);
  return index ? xqipuSessionItemIds(index.totalItems) : [];
}

export function xqipuAvailableItemOrderInGroup(slug: string, session: number, id: number): number[] {
  if (!xqipuItemAvailable(slug, session, id)) return [];
  return xqipuChapterItemIds(xqipuChapterOfId(id), getXqipuSessionIndex(slug, session)!.totalItems);
}

export function xqipuAdjacentAvailable(
  slug: string,
  session: number,
  id: number,
): { prevId: number | null; nextId: number | null } {
  return adjacentInOrder(xqipuAvailableItemOrder(slug, session), id);
}

// ---------------------------------------------------------------------------
// Keys and addresses

export function xqipuLoaderKey(slug: string, session: number, id: number): string {
  return `${slug}:${session}:${id}`;
}

export function xqipuAccessBookKey(slug: string, session: number): string {
  return `xqipu:${slug}:${session}`;
}

export function xqipuRecordKey(slug: string, session: number, id: number): string {
  return `xqipu:${slug}:${session}:${id}`;
}

export function parseXqipuRecordKey(key: string): { bookSlug: string; session: number; globalId: number } | null {
  const parts = key.split(':');
  if (parts.length !== 4 || parts[0] !== 'xqipu' || parts[1] === '') return null;
  const session = Number(parts[2]);
  const globalId = Number(parts[3]);
  if (!Number.isFinite(session) || !Number.isFinite(globalId)) return null;
  return { bookSlug: parts[1], session, globalId };
}

export function xqipuItemDisplay(slug: string, session: number, id: number): { itemTitle: string; bookTitle: string } {
  const index = getXqipuSessionIndex(slug, session);
  const available = index !== null && xqipuHasCatalogId(index.totalItems, id);
  return {
    itemTitle: `Bài ${available ? xqipuIndexInGroup(id) : id}`,
    bookTitle: index?.title || slug,
  };
}

export function xqipuSessionsHref(slug: string): string {
  return `/xqipu/${slug}`;
}

export function xqipuCatalogHref(slug: string, session: number): string {
  return `/xqipu/${slug}/${session}`;
}

export function xqipuItemHref(slug: string, session: number, id: number): string {
  return `/xqipu/${slug}/${session}/${id}`;
}
