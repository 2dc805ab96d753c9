// The library catalogue: 28 entries in five sections, as the library tab
// lists them, and which books get narration and the opening-book reader.
import type { LibraryAccentKey } from './libraryAccent';
import { bookHeader, listHref, seriesHref } from './bookRegistry';

export type LibrarySectionId = 'sat-pha' | 'tan-cuoc' | 'trung-cuoc' | 'khai-cuoc' | 'co-pho';

export interface LibraryChip {
  kind: 'items' | 'chapters' | 'volumes' | 'openingCuc' | (string & {});
  count: number;
  itemUnit?: 'cuc' | 'bai';
}

export interface LibraryEntry {
  key: string;
  kind: 'book' | 'series';
  section: LibrarySectionId;
  title: string;
  titleZh: string;
  description: string;
  accentKey: LibraryAccentKey;
  itemUnit: 'cuc' | 'bai';
  totalItems?: number;
  chapterCount?: number;
  seriesKey?: string;
  chips?: LibraryChip[];
}

export interface LibrarySection {
  id: LibrarySectionId;
  title: string;
  titleZh: string;
  entryKeys: string[];
}

export interface LibraryCatalog {
  version: 1;
  entries: LibraryEntry[];
  sections: LibrarySection[];
}

type Row = [
  key: string,
  section: LibrarySectionId,
  accentKey: LibraryAccentKey,
  totalItems: number,
  chapterCount?: number,
];

// Book entries in catalogue order; "series:qtb" sits after "vkr".
const BOOK_ROWS: Row[] = [
  ['sat-pha:lien-tuong-sat', 'sat-pha', 'sha', 883],
  ['sat-pha:sha-zhao-da-quan', 'sat-pha', 'sha', 1348],
  ['sat-pha:qi-zi-gong-sha', 'sat-pha', 'qzg', 81],
  ['vkr', 'co-pho', 'vkr', 31, 6],
  ['bu-ju-xian-jing', 'khai-cuoc', 'qtb', 100],
  ['bu-ju-ding-shi', 'khai-cuoc', 'qtb', 196],
  ['bu-ju-pian-zhao', 'khai-cuoc', 'qtb', 97],
  ['bu-ju-yi-xing', 'khai-cuoc', 'qtb', 100],
  ['fan-gong-ma-zhuan-ji', 'khai-cuoc', 'qtb', 53, 12],
  ['ma-pao-zheng-xiong', 'khai-cuoc', 'qtb', 28],
  ['xiang-qi-bing-fa-ping-feng-ma', 'khai-cuoc', 'qtb', 87, 10],
  ['xiang-qi-bing-fa-shun-pao', 'khai-cuoc', 'qtb', 30, 2],
  ['xiang-qi-bing-fa-lie-pao', 'khai-cuoc', 'qtb', 15],
  ['xiang-qi-bing-fa-fan-gong-ma', 'khai-cuoc', 'qtb', 18, 2],
  ['xiang-qi-bing-fa-dan-ti-ma', 'khai-cuoc', 'qtb', 19, 2],
  ['lie-pao-zong-heng-tan', 'khai-cuoc', 'qtb', 20],
  ['xian-dai-shun-pao-xin-bian', 'khai-cuoc', 'qtb', 111],
  ['lie-shou-pao-bu-ju', 'khai-cuoc', 'qtb', 73],
  ['zhong-ju-miao-shou-300', 'trung-cuoc', 'qzg', 299],
  ['wu-guan-jun-zhong-ju', 'trung-cuoc', 'qzg', 100],
  ['jian-yi-sheng-shi', 'tan-cuoc', 'sha', 114],
  ['jing-qiao-shi-yong-100', 'tan-cuoc', 'sha', 100],
  ['shi-yong-can-ju-1', 'tan-cuoc', 'sha', 300],
  ['shi-yong-can-ju-2', 'tan-cuoc', 'sha', 300],
  ['shi-yong-can-ju-3', 'tan-cuoc', 'sha', 540],
  ['bai-ju-xiang-qi-pu', 'co-pho', 'vkr', 105],
  ['shi-qing-ya-qu', 'co-pho', 'vkr', 1098],
];

const SECTIONS: LibrarySection[] = [
  {
    id: 'sat-pha',
    title: 'Sát pháp',
    titleZh: '杀法',
    entryKeys: ['sat-pha:lien-tuong-sat', 'sat-pha:sha-zhao-da-quan', 'sat-pha:qi-zi-gong-sha'],
  },
  {
    id: 'tan-cuoc',
    title: 'Tàn cuộc',
    titleZh: '残局',
    entryKeys: [
      'jian-yi-sheng-shi',
      'jing-qiao-shi-yong-100',
      'shi-yong-can-ju-1',
      'shi-yong-can-ju-2',
      'shi-yong-can-ju-3',
    ],
  },
  {
    id: 'trung-cuoc',
    title: 'Trung cuộc',
    titleZh: '中局',
    entryKeys: ['zhong-ju-miao-shou-300', 'wu-guan-jun-zhong-ju'],
  },
  {
    id: 'khai-cuoc',
    title: 'Khai cuộc',
    titleZh: '布局',
    entryKeys: [
      'xiang-qi-bing-fa-shun-pao',
      'xiang-qi-bing-fa-ping-feng-ma',
      'xiang-qi-bing-fa-lie-pao',
      'xiang-qi-bing-fa-fan-gong-ma',
      'xiang-qi-bing-fa-dan-ti-ma',
      'fan-gong-ma-zhuan-ji',
    ],
  },
  {
    id: 'co-pho',
    title: 'Cổ phổ',
    titleZh: '古谱',
    entryKeys: ['vkr', 'series:qtb', 'bai-ju-xiang-qi-pu', 'shi-qing-ya-qu'],
  },
];

function bookEntry([key, section, accentKey, totalItems, chapterCount]: Row): LibraryEntry {
  const index = bookHeader(key);
  const unit = key === 'vkr' ? 'cuc' : 'bai';
  const entry: LibraryEntry = {
    key,
    kind: 'book',
    section,
    title: index.title,
    titleZh: index.titleZh ?? index.title,
    description: index.description ?? '',
    accentKey,
    itemUnit: unit,
    totalItems,
  };
  if (chapterCount != null) entry.chapterCount = chapterCount;
  return entry;
}

function qtbSeriesEntry(): LibraryEntry {
  const index = bookHeader('qtb');
  return {
    key: 'series:qtb',
    kind: 'series',
    section: 'co-pho',
    title: index.title,
    titleZh: index.titleZh ?? index.title,
    description: index.description ?? '',
    accentKey: 'qtb',
    itemUnit: 'cuc',
    seriesKey: 'qtb',
    chips: [
      { kind: 'openingCuc', count: 51 },
      { kind: 'volumes', count: 5 },
    ],
  };
}

let catalog: LibraryCatalog | null = null;
let entriesByKey: Map<string, LibraryEntry> | null = null;

/** Built on first use: the titles are those of the book indexes. */
export function getLibrary(): LibraryCatalog {
  if (!catalog) {
    const entries = BOOK_ROWS.map(bookEntry);
    entries.splice(entries.findIndex((e) => e.key === 'vkr') + 1, 0, qtbSeriesEntry());
    catalog = { version: 1, entries, sections: SECTIONS };
  }
  return catalog;
}

export function getLibraryEntry(key: string): LibraryEntry | undefined {
  if (!entriesByKey) entriesByKey = new Map(getLibrary().entries.map((e) => [e.key, e]));
  return entriesByKey.get(key);
}

export function getLibrarySections(): LibrarySection[] {
  return SECTIONS;
}

/** Section of an entry, from the section column alone: no book index is built for it. */
function sectionOf(key: string): LibrarySectionId | undefined {
  return BOOK_ROWS.find((r) => r[0] === key)?.[1];
}

export function isKhaiCuocBook(key: string): boolean {
  return sectionOf(key) === 'khai-cuoc';
}

export function isTrungCuocBook(key: string): boolean {
  return sectionOf(key) === 'trung-cuoc';
}

/** Books whose comments have narration. */
export function supportsCommentTts(key: string): boolean {
  return isKhaiCuocBook(key) || isTrungCuocBook(key);
}

export function libraryEntryChips(entry: LibraryEntry): LibraryChip[] {
  if (entry.chips && entry.chips.length > 0) return entry.chips;
  if (entry.kind === 'series' && entry.seriesKey === 'qtb') return [{ kind: 'volumes', count: 5 }];
  const chips: LibraryChip[] = [];
  if (entry.kind === 'book') {
    if (entry.totalItems != null)
      chips.push({ kind: 'items', count: entry.totalItems, itemUnit: entry.itemUnit ?? 'cuc' });
    if (entry.chapterCount != null) chips.push({ kind: 'chapters', count: entry.chapterCount });
  }
  return chips;
}

export function libraryEntryHref(entry: LibraryEntry): string {
  return entry.kind === 'series' && entry.seriesKey ? seriesHref(entry.seriesKey) : listHref(entry.key);
}
