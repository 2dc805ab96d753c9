// The book indexes: the three shapes the book data come in ("vkr", a "qtb"
// volume, every other book), the one normalised shape the rest of the page
// reads, and the compact sources compiled into the page that expand into the
// data shapes. Pure: no React, no fetching.
import { VTV_NOTATION } from '../xiangqi/notationNames';

// ---------------------------------------------------------------------------
// Data shapes

export interface VkrIndexData {
  author?: string;
  source?: string;
  description?: string;
  totalCuc: number;
  chapters: { chapter: number; title: string; subtitle?: string; cuc: number[] }[];
  cuc: { id: number; cucInChapter: number; title: string; subtitle?: string }[];
  dataVersion?: number;
  commentVersion?: number;
  ttsVersion?: number;
}

export interface QtbVolumeData {
  volumeTitle: string;
  description?: string;
  handicap?: string;
  cuc: { id: number; title: string; cucInVolume?: number }[];
  dataVersion?: number;
  commentVersion?: number;
  ttsVersion?: number;
}

export interface QtbSeriesMeta {
  author: string;
  dynasty: string;
  description: string;
  stats: { totalCuc: number; openingCuc: number; endgameCuc: number };
}

export interface BookIndexData {
  /** The Vietnamese title, possibly followed by the Chinese title in parentheses. */
  book: string;
  bookZh?: string;
  description?: string;
  totalBai: number;
  chapters: {
    chapter: number;
    title: string;
    subtitle?: string;
    bai: number[];
    section?: string;
    sectionTitle?: string;
    categoryZh?: string;
  }[];
  bai: { id: number; title: string; baiInChapter?: number; titleZh?: string; subtitle?: string }[];
  dataVersion?: number;
  commentVersion?: number;
  ttsVersion?: number;
}

// ---------------------------------------------------------------------------
// Normalised index

export interface CatalogItem {
  id: number;
  /** Position inside its chapter or volume; absent when the book does not number them. */
  indexInGroup?: number;
  title: string;
  subtitle?: string;
  titleZh?: string;
}

export type CatalogGroupLabel =
  | { kind: 'chapter'; n: number }
  | { kind: 'volume'; n: number }
  | { kind: 'volumeRange'; start: number; end: number };

export interface CatalogGroup {
  key: string;
  label: CatalogGroupLabel;
  title: string;
  subtitle?: string;
  description?: string;
  handicap?: string;
  section?: string;
  sectionTitle?: string;
  /** Item ids in reading order. */
  itemIds: number[];
  /** Only in the series index: the volume the group comes from. */
  bookKey?: string;
}

export interface BookIndex {
  title: string;
  titleZh?: string;
  author?: string;
  description?: string;
  source?: string;
  totalItems: number;
  notation?: typeof VTV_NOTATION;
  items: CatalogItem[];
  groups: CatalogGroup[];
  dataVersion?: number;
  commentVersion?: number;
  ttsVersion?: number;
}

type Versions = Pick<BookIndex, 'dataVersion' | 'commentVersion' | 'ttsVersion'>;

function copyVersions(data: Versions): Versions {
  const out: Versions = {};
  if (data.dataVersion != null) out.dataVersion = data.dataVersion;
  if (data.commentVersion != null) out.commentVersion = data.commentVersion;
  if (data.ttsVersion != null) out.ttsVersion = data.ttsVersion;
  return out;
}

function nonEmpty(text: string | undefined): string | undefined {
  return text ? text : undefined;
}

function withOptional<T extends object>(base: T, extra: Record<string, unknown>): T {
  for (const [k, v] of Object.entries(extra)) if (v !== undefined && v !== '') (base as Record<string, unknown>)[k] = v;
  return base;
}

export function parseVkrIndex(data: VkrIndexData): BookIndex {
  return withOptional(
    {
      title: 'Vel Ka Ro',
      totalItems: data.totalCuc,
      notation: VTV_NOTATION,
      items: data.cuc.map((c) =>
        withOptional({ id: c.id, indexInGroup: c.cucInChapter, title: c.title }, { subtitle: c.subtitle }),
      ),
      groups: data.chapters.map((ch) =>
        withOptional(
          {
            key: String(ch.chapter),
            label: { kind: 'chapter', n: ch.chapter } as CatalogGroupLabel,
            title: ch.title,
            itemIds: [...ch.cuc],
          },
          { subtitle: ch.subtitle },
        ),
      ),
      ...copyVersions(data),
    } as BookIndex,
    { author: data.author, description: data.description, source: data.source },
  );
}

function volumeLabel(volume: number | string): CatalogGroupLabel {
  if (typeof volume === 'string' && volume.includes('-')) {
    const [a, b] = volume.split('-');
    const start = Number(a);
    const end = Number(b);
    if (a !== '' && b !== '' && Number.isFinite(start) && Number.isFinite(end))
      return { kind: 'volumeRange', start, end };
  }
  return { kind: 'volume', n: Number(volume) };
}

export function parseQtbVolume(data: QtbVolumeData, volume: number | string): BookIndex {
  const group = withOptional(
    {
      key: String(volume),
      label: volumeLabel(volume),
      title: data.volumeTitle,
      itemIds: data.cuc.map((c) => c.id),
    } as CatalogGroup,
    { description: data.description, handicap: data.handicap },
  );
  return withOptional(
    {
      title: data.volumeTitle,
      totalItems: data.cuc.length,
      items: data.cuc.map((c) =>
        withOptional({ id: c.id, title: c.title } as CatalogItem, { indexInGroup: c.cucInVolume }),
      ),
      groups: [group],
      ...copyVersions(data),
    } as BookIndex,
    { description: data.description },
  );
}

/** The series index of "qtb": the volumes' groups and items, one after another. */
export function buildQtbSeriesIndex(volumes: { bookKey: string; index: BookIndex }[], meta: QtbSeriesMeta): BookIndex {
  return {
    title: 'Quất Trung Bí',
    titleZh: '橘中秘',
    author: meta.author,
    description: meta.description,
    totalItems: meta.stats.totalCuc,
    items: volumes.flatMap((v) => v.index.items),
    groups: volumes.map((v) => ({ ...v.index.groups[0], bookKey: v.bookKey })),
  };
}

/** The book title without a trailing parenthesised part (the Chinese title). */
export function bookTitleWithoutSuffix(book: string): string {
  const text = book.trim();
  if (!/[)）]$/.test(text)) return text;
  // Walk back to the parenthesis that opens the last one; the Chinese title may
  // hold parentheses of its own, as in "实用残局（一）".
  let depth = 0;
  for (let i = text.length - 1; i >= 0; i--) {
    const c = text[i];
    if (c === ')' || c === '）') depth++;
    else if ((c === '(' || c === '（') && --depth === 0) return i === 0 ? text : text.slice(0, i).trim();
  }
  return text;
}

export function parseSatPhapBook(data: BookIndexData): BookIndex {
  return withOptional(
    {
      title: bookTitleWithoutSuffix(data.book),
      totalItems: data.totalBai,
      items: data.bai.map((b) =>
        withOptional({ id: b.id, indexInGroup: b.baiInChapter ?? b.id, title: b.title } as CatalogItem, {
          subtitle: b.subtitle,
          titleZh: b.titleZh,
        }),
      ),
      groups: data.chapters.map((ch) =>
        withOptional(
          {
            key: String(ch.chapter),
            label: { kind: 'chapter', n: ch.chapter },
            title: ch.title,
            itemIds: [...ch.bai],
          } as CatalogGroup,
          { subtitle: ch.subtitle, section: ch.section, sectionTitle: ch.sectionTitle },
        ),
      ),
      ...copyVersions(data),
    } as BookIndex,
    { titleZh: nonEmpty(data.bookZh), description: data.description },
  );
}

// ---------------------------------------------------------------------------
// Compact sources compiled into the page

/** Item ids as single numbers and [first, last] runs. */
export type IdRuns = (number | [number, number])[];

export interface BookIndexSource {
  shape: 'vkr' | 'qtb' | 'book';
  versions: Versions;
  title: string;
  titleZh?: string;
  author?: string;
  source?: string;
  description?: string;
  /** "qtb" volumes: 1 to 4, or "5-6". */
  volume?: number | string;
  handicap?: string;
  /** "qtb" volumes whose items carry no place in the volume. */
  noIndexInGroup?: boolean;
  chapters: { ids: IdRuns; title?: string }[];
  /** Titles of items that have one of their own; the rest are neutral. */
  titles?: Record<string, { title?: string; titleZh?: string; subtitle?: string }>;
}

export function expandIdRuns(runs: IdRuns): number[] {
  const out: number[] = [];
  for (const r of runs) {
    if (Array.isArray(r)) for (let i = r[0]; i <= r[1]; i++) out.push(i);
    else out.push(r);
  }
  return out;
}

/** "Cục 3" / "Bài 3": the title of an item that has none of its own. */
export function neutralItemTitle(unit: 'cuc' | 'bai', n: number): string {
  return `${unit === 'cuc' ? 'Cục' : 'Bài'} ${n}`;
}

export function neutralChapterTitle(n: number): string {
  return `Chương ${n}`;
}

type ExpandedItem = { id: number; n: number; title: string; titleZh?: string; subtitle?: string };

function expandItems(src: BookIndexSource, unit: 'cuc' | 'bai'): { chapters: number[][]; items: ExpandedItem[] } {
  const chapters = src.chapters.map((c) => expandIdRuns(c.ids));
  const items: ExpandedItem[] = [];
  for (const ids of chapters) {
    ids.forEach((id, k) => {
      const own = src.titles?.[String(id)];
      const n = src.noIndexInGroup ? id : k + 1;
      items.push(
        withOptional(
          { id, n, title: own?.title || neutralItemTitle(unit, n) },
          { titleZh: own?.titleZh, subtitle: own?.subtitle },
        ),
      );
    });
  }
  items.sort((a, b) => a.id - b.id);
  return { chapters, items };
}

export type IndexData =
  | { shape: 'vkr'; data: VkrIndexData }
  | { shape: 'qtb'; volume: number | string; data: QtbVolumeData }
  | { shape: 'book'; data: BookIndexData };

/** Expands a compiled source into the shape its book's data come in. */
export function expandIndexSource(src: BookIndexSource): IndexData {
  if (src.shape === 'vkr') {
    const { chapters, items } = expandItems(src, 'cuc');
    return {
      shape: 'vkr',
      data: withOptional(
        {
          totalCuc: items.length,
          chapters: chapters.map((ids, i) => ({
            chapter: i + 1,
            title: src.chapters[i].title || neutralChapterTitle(i + 1),
            cuc: ids,
          })),
          cuc: items.map((it) =>
            withOptional({ id: it.id, cucInChapter: it.n, title: it.title }, { subtitle: it.subtitle }),
          ),
          ...src.versions,
        } as VkrIndexData,
        { author: src.author, source: src.source, description: src.description },
      ),
    };
  }
  if (src.shape === 'qtb') {
    const { items } = expandItems(src, 'cuc');
    return {
      shape: 'qtb',
      volume: src.volume!,
      data: withOptional(
        {
          volumeTitle: src.title,
          cuc: items.map((it) =>
            src.noIndexInGroup ? { id: it.id, title: it.title } : { id: it.id, title: it.title, cucInVolume: it.n },
          ),
          ...src.versions,
        } as QtbVolumeData,
        { description: src.description, handicap: src.handicap },
      ),
    };
  }
  const { chapters, items } = expandItems(src, 'bai');
  return {
    shape: 'book',
    data: withOptional(
      {
        book: src.title,
        totalBai: items.length,
        chapters: chapters.map((ids, i) => ({
          chapter: i + 1,
          title: src.chapters[i].title || neutralChapterTitle(i + 1),
          bai: ids,
        })),
        bai: items.map((it) =>
          withOptional(
            { id: it.id, title: it.title, baiInChapter: it.n },
            { titleZh: it.titleZh, subtitle: it.subtitle },
          ),
        ),
        ...src.versions,
      } as BookIndexData,
      { bookZh: src.titleZh, description: src.description },
    ),
  };
}

export function normaliseIndexData(d: IndexData): BookIndex {
  if (d.shape === 'vkr') return parseVkrIndex(d.data);
  if (d.shape === 'qtb') return parseQtbVolume(d.data, d.volume);
  return parseSatPhapBook(d.data);
}
