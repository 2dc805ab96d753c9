// The registry of the built-in books: which books exist, their indexes
// (compiled into the page, normalised on first use), which items exist and in
// what order they are read, where an item sits, and the screens' addresses.
// Only the items themselves are fetched. Pure: no React.
import type { Cuc } from '../xiangqi/cuc';
import {
  bookTitleWithoutSuffix,
  buildQtbSeriesIndex,
  expandIndexSource,
  normaliseIndexData,
  type BookIndex,
  type CatalogItem,
  type QtbSeriesMeta,
} from './bookIndexData';
import { hasBookGuide } from './bookGuides';
import { bookDataClient, loadCucOrNull, peekCuc } from './dataClientPort';
import { BOOK_INDEX_SOURCES, QTB_SERIES_META } from './generated/bookIndexSources';

export type { BookIndex, CatalogGroup, CatalogItem } from './bookIndexData';

export const BOOK_KEYS = [
  'vkr',
  'qtb:1',
  'qtb:2',
  'qtb:3',
  'qtb:4',
  'qtb:5-6',
  'sat-pha:lien-tuong-sat',
  'sat-pha:qi-zi-gong-sha',
  'sat-pha:sha-zhao-da-quan',
  'bai-ju-xiang-qi-pu',
  'bu-ju-ding-shi',
  'bu-ju-pian-zhao',
  'bu-ju-xian-jing',
  'bu-ju-yi-xing',
  'fan-gong-ma-zhuan-ji',
  'jian-yi-sheng-shi',
  'jing-qiao-shi-yong-100',
  'lie-pao-zong-heng-tan',
  'lie-shou-pao-bu-ju',
  'ma-pao-zheng-xiong',
  'shi-qing-ya-qu',
  'shi-yong-can-ju-1',
  'shi-yong-can-ju-2',
  'shi-yong-can-ju-3',
  'wu-guan-jun-zhong-ju',
  'xian-dai-shun-pao-xin-bian',
  'xiang-qi-bing-fa-dan-ti-ma',
  'xiang-qi-bing-fa-fan-gong-ma',
  'xiang-qi-bing-fa-lie-pao',
  'xiang-qi-bing-fa-ping-feng-ma',
  'xiang-qi-bing-fa-shun-pao',
  'zhong-ju-miao-shou-300',
] as const;

export type BookKey = (typeof BOOK_KEYS)[number];
/** The five "qtb:" volumes as one series; a valid key without items of its own. */
export const QTB_SERIES_KEY = 'qtb';

const BOOK_KEY_SET: ReadonlySet<string> = new Set(BOOK_KEYS);

export type SeriesKey = 'vkr' | 'qtb' | 'sat-pha';

export const SERIES_TITLES: Readonly<Record<SeriesKey, string>> = {
  vkr: 'Vel Ka Ro',
  qtb: 'Quất Trung Bí',
  'sat-pha': 'Sát pháp',
};

export interface ItemLocation {
  bookKey: string;
  itemId: number;
  itemTitle: string;
  bookTitle: string;
  seriesTitle: string;
  chapterTitle?: string;
}

export function isBookKey(key: string): boolean {
  return key === QTB_SERIES_KEY || BOOK_KEY_SET.has(key);
}

export function seriesKeyOf(key: string): SeriesKey {
  if (key === 'vkr') return 'vkr';
  if (key === QTB_SERIES_KEY || key.startsWith('qtb:')) return 'qtb';
  return 'sat-pha';
}

export function itemUnit(key: string): 'cuc' | 'bai' {
  return key === 'vkr' || key === QTB_SERIES_KEY || key.startsWith('qtb:') ? 'cuc' : 'bai';
}

// ---------------------------------------------------------------------------
// Indexes

const indexCache = new Map<string, BookIndex>();
const availableCache = new Map<string, ReadonlySet<number>>();
const itemMapCache = new WeakMap<BookIndex, Map<number, CatalogItem>>();

export function getBookIndex(key: string): BookIndex {
  const cached = indexCache.get(key);
  if (cached) return cached;
  let index: BookIndex;
  if (key === QTB_SERIES_KEY) {
    const volumes = BOOK_KEYS.filter((k) => k.startsWith('qtb:')).map((k) => ({ bookKey: k, index: getBookIndex(k) }));
    index = buildQtbSeriesIndex(volumes, QTB_SERIES_META);
  } else if (BOOK_KEY_SET.has(key)) {
    index = normaliseIndexData(expandIndexSource(BOOK_INDEX_SOURCES[key]));
  } else {
    throw new Error(`Unknown book: ${key}`);
  }
  indexCache.set(key, index);
  return index;
}

/**
 * A book's titles and description as its index gives them, read from the
 * compiled source without building the index (the library lists every book).
 */
export function bookHeader(key: string): { title: string; titleZh?: string; description?: string } {
  if (key === QTB_SERIES_KEY)
    return { title: SERIES_TITLES.qtb, titleZh: '橘中秘', description: QTB_SERIES_META.description };
  const src = BOOK_INDEX_SOURCES[key];
  if (!BOOK_KEY_SET.has(key) || !src) throw new Error(`Unknown book: ${key}`);
  const header: { title: string; titleZh?: string; description?: string } = {
    title: src.shape === 'vkr' ? 'Vel Ka Ro' : src.shape === 'book' ? bookTitleWithoutSuffix(src.title) : src.title,
  };
  if (src.titleZh) header.titleZh = src.titleZh;
  if (src.description) header.description = src.description;
  return header;
}

export function getQtbSeriesMeta(): QtbSeriesMeta {
  return QTB_SERIES_META;
}

export function catalogItemMap(index: BookIndex): Map<number, CatalogItem> {
  let map = itemMapCache.get(index);
  if (!map) {
    map = new Map();
    // First item wins: the series index repeats ids across its volumes.
    for (const item of index.items) if (!map.has(item.id)) map.set(item.id, item);
    itemMapCache.set(index, map);
  }
  return map;
}

export function catalogItem(index: BookIndex, id: number): CatalogItem | undefined {
  return catalogItemMap(index).get(id);
}

export function availableItemIds(key: string): ReadonlySet<number> {
  const cached = availableCache.get(key);
  if (cached) return cached;
  const ids = BOOK_KEY_SET.has(key) ? new Set(getBookIndex(key).groups.flatMap((g) => g.itemIds)) : new Set<number>();
  availableCache.set(key, ids);
  return ids;
}

export function hasItem(key: string, id: number): boolean {
  return availableItemIds(key).has(id);
}

export function availableItemOrder(key: string): number[] {
  if (!BOOK_KEY_SET.has(key)) return [];
  const available = availableItemIds(key);
  const seen = new Set<number>();
  const order: number[] = [];
  for (const g of getBookIndex(key).groups) {
    for (const id of g.itemIds) {
      if (!available.has(id) || seen.has(id)) continue;
      seen.add(id);
      order.push(id);
    }
  }
  return order;
}

export function availableItemOrderInGroup(key: string, id: number): number[] {
  if (!BOOK_KEY_SET.has(key)) return [];
  const available = availableItemIds(key);
  const group = getBookIndex(key).groups.find((g) => g.itemIds.includes(id));
  return group ? group.itemIds.filter((x) => available.has(x)) : [];
}

/** Neighbours in reading order; both null when the id is not in it. */
export function adjacentInOrder(
  order: readonly number[],
  id: number,
): { prevId: number | null; nextId: number | null } {
  const i = order.indexOf(id);
  if (i < 0) return { prevId: null, nextId: null };
  return { prevId: i > 0 ? order[i - 1] : null, nextId: i < order.length - 1 ? order[i + 1] : null };
}

export function adjacentItems(key: string, id: number): { prevId: number | null; nextId: number | null } {
  return adjacentInOrder(availableItemOrder(key), id);
}

// ---------------------------------------------------------------------------
// Items

export async function loadItem(key: string, id: number): Promise<Cuc | null> {
  if (!hasItem(key, id)) return null;
  return loadCucOrNull(bookDataClient().itemEncPath(key, id), getBookIndex(key).dataVersion, { id, bookKey: key });
}

export function getCachedItem(key: string, id: number): Cuc | null {
  if (!hasItem(key, id)) return null;
  return peekCuc(bookDataClient().itemEncPath(key, id), getBookIndex(key).dataVersion, { id, bookKey: key });
}

export function itemDisplayTitle(key: string, id: number): string | null {
  const title = catalogItem(getBookIndex(key), id)?.title;
  return title ? title : null;
}

export function itemDisplayFallback(key: string, id: number): { unitKey: 'cuc' | 'bai'; index: number } {
  const item = catalogItem(getBookIndex(key), id);
  return { unitKey: itemUnit(key), index: item?.indexInGroup ?? id };
}

export function resolveItemLocation(key: string, id: number): ItemLocation | null {
  const index = getBookIndex(key);
  const item = catalogItem(index, id);
  if (!item) return null;
  const location: ItemLocation = {
    bookKey: key,
    itemId: id,
    itemTitle: item.title,
    bookTitle: index.title,
    seriesTitle: SERIES_TITLES[seriesKeyOf(key)],
  };
  const group = index.groups.find((g) => g.itemIds.includes(id));
  if (group?.title && group.title !== index.title) location.chapterTitle = group.title;
  return location;
}

export function itemDisplayChapter(key: string, id: number): { groupKey: string; title: string } | null {
  const location = resolveItemLocation(key, id);
  if (!location?.chapterTitle) return null;
  const group = getBookIndex(key).groups.find((g) => g.itemIds.includes(id));
  return group ? { groupKey: group.key, title: location.chapterTitle } : null;
}

// ---------------------------------------------------------------------------
// Series and their short forms

export function bookKeysForSeries(series: string): string[] {
  if (series === 'vkr') return ['vkr'];
  return BOOK_KEYS.filter((k) => k.startsWith(`${series}:`));
}

export function qtbBookKey(volume: number | string): string {
  const key = `qtb:${volume}`;
  if (!BOOK_KEY_SET.has(key)) throw new Error(`QTB quyển ${volume} chưa có trong registry`);
  return key;
}

export function satPhapBookKey(slug: string): string {
  const key = `sat-pha:${slug}`;
  if (!BOOK_KEY_SET.has(key)) throw new Error(`Sát pháp "${slug}" chưa có trong registry`);
  return key;
}

export const getVkrBookIndex = (): BookIndex => getBookIndex('vkr');
export const getIndex = getVkrBookIndex;
export const loadCuc = (id: number): Promise<Cuc | null> => loadItem('vkr', id);
export const hasCuc = (id: number): boolean => hasItem('vkr', id);
export const getQtbTopIndex = (): BookIndex => getBookIndex(QTB_SERIES_KEY);
export const getQtbVolumeIndex = (volume: number | string): BookIndex => getBookIndex(qtbBookKey(volume));
export const loadQtbCuc = (volume: number | string, id: number): Promise<Cuc | null> =>
  loadItem(qtbBookKey(volume), id);
export const hasQtbCuc = (volume: number | string, id: number): boolean => hasItem(qtbBookKey(volume), id);
export const getSatPhapBookIndex = (slug: string): BookIndex => getBookIndex(satPhapBookKey(slug));
export const loadSatPhapCuc = (slug: string, id: number): Promise<Cuc | null> => loadItem(satPhapBookKey(slug), id);
export const loadSatPhapBai = loadSatPhapCuc;
export const hasSatPhapCuc = (slug: string, id: number): boolean => hasItem(satPhapBookKey(slug), id);
export const hasSatPhapBai = hasSatPhapCuc;

// ---------------------------------------------------------------------------
// Addresses

export function bookPathSegment(key: string): string {
  return key.replace(':', '-');
}

export function bookKeyFromPath(segment: string): string | null {
  if (segment === 'vkr' || BOOK_KEY_SET.has(segment)) return segment;
  if (segment.startsWith('qtb-')) {
    const t = segment.slice('qtb-'.length);
    const volume: number | string = t.includes('-') && !/^\d+$/.test(t) ? t : Number(t);
    if (typeof volume === 'number' && !Number.isFinite(volume)) return null;
    try {
      return qtbBookKey(volume);
    } catch {
      return null;
    }
  }
  if (segment.startsWith('sat-pha-')) {
    try {
      return satPhapBookKey(segment.slice('sat-pha-'.length));
    } catch {
      return null;
    }
  }
  return null;
}

export function catalogBookKeyFromPath(segment: string): string | null {
  return segment === QTB_SERIES_KEY ? QTB_SERIES_KEY : bookKeyFromPath(segment);
}

export function itemHref(key: string, id: number, solve = false): string {
  return `/book/${bookPathSegment(key)}/${id}${solve ? '/solve' : ''}`;
}

export function listHref(key: string): string {
  return `/book/${bookPathSegment(key)}`;
}

export function bookGuideHref(key: string): string | null {
  return hasBookGuide(key) ? `/book/${bookPathSegment(key)}/guide` : null;
}

export function seriesHref(series: string): string {
  if (series === 'qtb') return '/book/qtb';
  if (series === 'vkr') return '/book/vkr';
  return '/';
}
