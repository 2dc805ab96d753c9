// A book's catalogue as the screen lists it: its groups as sections with
// their items, which sections become tabs, where the last visit lies, and the
// progress marks drawn from the training records.
import type { CatalogGroup, CatalogItem, BookIndex } from '../content/bookIndexData';
import { availableItemIds, catalogItem, getBookIndex } from '../content/bookRegistry';
import {
  catalogItemFallbackTitle,
  chapterHandicapPath,
  chapterSubtitlePath,
  chapterTitlePath,
  itemSubtitlePath,
  itemTitlePath,
  sectionTabTitlePath,
} from '../content/catalogOverlays';
import { formatCatalogGroupLabel, formatItemTitle, formatItemUnit } from '../platform/locale';
import { itemUnit } from '../content/bookRegistry';
import { isDue, type TrainingRecord } from '../training/srs';
import { DONE_GREEN, DUE_ORANGE, MASTERED_YELLOW } from '../platform/colors';

export type Translate = (key: string, values?: Record<string, unknown>) => string;
/** An overlay text of a book, with its fallback. */
export type OverlayText = (bookKey: string, key: string, fallback: string) => string;

export type ProgressMark = 'due' | 'mastered' | 'solved';

export const PROGRESS_MARKS: Readonly<Record<ProgressMark, { glyph: string; color: string }>> = {
  due: { glyph: '●', color: DUE_ORANGE },
  mastered: { glyph: '★', color: MASTERED_YELLOW },
  solved: { glyph: '✓', color: DONE_GREEN },
};

export function progressMark(record: TrainingRecord | undefined, now: number): ProgressMark | null {
  if (!record) return null;
  if (isDue(record.srs, now)) return 'due';
  return record.status === 'mastered' ? 'mastered' : 'solved';
}

export type CatalogRowItem = {
  id: number;
  bookKey: string;
  displayIndex: number;
  title: string;
  subtitle?: string;
  available: boolean;
};

export type CatalogSection = {
  key: string;
  label: string;
  title: string;
  subtitle?: string;
  handicap?: string;
  sectionId?: string;
  sectionTitle?: string;
  count: number;
  unit: string;
  items: CatalogRowItem[];
};

function groupBook(catalogKey: string, group: CatalogGroup): string {
  return group.bookKey ?? catalogKey;
}

export function catalogSections(
  catalogKey: string,
  index: BookIndex,
  text: OverlayText,
  locale: string,
  t: Translate,
): CatalogSection[] {
  const byBook = new Map<string, { index: BookIndex; available: ReadonlySet<number> }>();
  const bookOf = (key: string) => {
    let b = byBook.get(key);
    if (!b) {
      b = { index: key === catalogKey ? index : getBookIndex(key), available: availableItemIds(key) };
      byBook.set(key, b);
    }
    return b;
  };
  return index.groups.map((group) => {
    const bookKey = groupBook(catalogKey, group);
    const book = bookOf(bookKey);
    const unit = itemUnit(bookKey);
    const items = group.itemIds.map((id, position): CatalogRowItem => {
      const item: CatalogItem | undefined = catalogItem(book.index, id) ?? catalogItem(index, id);
      const displayIndex = item?.indexInGroup ?? position + 1;
      const row: CatalogRowItem = {
        id,
        bookKey,
        displayIndex,
        title: text(
          bookKey,
          itemTitlePath(id),
          catalogItemFallbackTitle(item, locale, formatItemTitle(unit, displayIndex, t)),
        ),
        available: book.available.has(id),
      };
      const subtitle = text(bookKey, itemSubtitlePath(id), item?.subtitle ?? '');
      if (subtitle) row.subtitle = subtitle;
      return row;
    });
    const section: CatalogSection = {
      key: group.key,
      label: formatCatalogGroupLabel(group.label as never, t),
      title: text(catalogKey, chapterTitlePath(group.key), group.title),
      count: items.length,
      unit,
      items,
    };
    const subtitle = text(catalogKey, chapterSubtitlePath(group.key), group.subtitle ?? '');
    if (subtitle) section.subtitle = subtitle;
    const handicap = text(catalogKey, chapterHandicapPath(group.key), group.handicap ?? '');
    if (handicap) section.handicap = handicap;
    if (group.section) section.sectionId = group.section;
    if (group.sectionTitle) section.sectionTitle = group.sectionTitle;
    return section;
  });
}

export type CatalogTab = { id: string; title: string; sections: CatalogSection[] };

/**
 * The groups' section ids in order of first appearance, as tabs; none when
 * tabs would not help (fewer than two, or every tab a single group).
 */
export function catalogTabs(
  catalogKey: string,
  sections: readonly CatalogSection[],
  text: OverlayText,
  t: Translate,
): CatalogTab[] {
  const tabs: CatalogTab[] = [];
  for (const section of sections) {
    if (!section.sectionId) continue;
    let tab = tabs.find((x) => x.id === section.sectionId);
    if (!tab) {
      const fallback = section.sectionTitle || t('catalog.sectionPart', { section: section.sectionId });
      tab = {
        id: section.sectionId,
        title: text(catalogKey, sectionTabTitlePath(section.sectionId), fallback),
        sections: [],
      };
      tabs.push(tab);
    }
    tab.sections.push(section);
  }
  return tabs.length >= 2 && tabs.some((tab) => tab.sections.length > 1) ? tabs : [];
}

export function sectionUnitCount(section: CatalogSection, t: Translate): string {
  return t('catalog.sectionIncludes', { count: section.count, unit: formatItemUnit(section.unit, t, true) });
}

/** Where an item lies among the sections, or null. */
export function locateItem(
  sections: readonly CatalogSection[],
  visit: { itemBookKey: string; itemId: number } | null | undefined,
): { sectionIndex: number; itemIndex: number } | null {
  if (!visit) return null;
  for (let sectionIndex = 0; sectionIndex < sections.length; sectionIndex++) {
    const itemIndex = sections[sectionIndex].items.findIndex(
      (i) => i.bookKey === visit.itemBookKey && i.id === visit.itemId,
    );
    if (itemIndex >= 0) return { sectionIndex, itemIndex };
  }
  return null;
}

/** The tab holding the last visit, or 0. */
export function lastVisitTab(
  tabs: readonly CatalogTab[],
  visit: { itemBookKey: string; itemId: number } | null | undefined,
): number {
  const i = tabs.findIndex((tab) => locateItem(tab.sections, visit) !== null);
  return Math.max(i, 0);
}

/** Solved and due counts over every item of the sections, available or not. */
export function catalogProgress(
  sections: readonly CatalogSection[],
  records: Readonly<Record<string, TrainingRecord>>,
  now: number,
): { solved: number; total: number; due: number } {
  let solved = 0;
  let total = 0;
  let due = 0;
  for (const section of sections) {
    for (const item of section.items) {
      total++;
      const record = records[`${item.bookKey}:${item.id}`];
      if (!record) continue;
      solved++;
      if (isDue(record.srs, now)) due++;
    }
  }
  return { solved, total, due };
}

/**
 * The rows a list draws: each group header (when there are several groups)
 * followed by its items while expanded; a single group lists its items alone.
 * Each row carries its list key.
 */
export type CatalogListRow =
  | { kind: 'group'; key: string; section: CatalogSection; sectionIndex: number; expanded: boolean }
  | { kind: 'item'; key: string; item: CatalogRowItem; sectionIndex: number };

/** A section's rows: its header closed and open, and its items. */
export type CatalogSectionRows = {
  closed: CatalogListRow;
  open: CatalogListRow;
  items: CatalogListRow[];
};

/**
 * Every section's rows, made once for a list of sections so that opening or
 * closing a chapter hands the list the same row objects for everything else:
 * rows memoised on their row keep their drawing.
 */
export function catalogSectionRows(sections: readonly CatalogSection[]): CatalogSectionRows[] {
  return sections.map((section, sectionIndex) => {
    const header = (expanded: boolean): CatalogListRow => ({
      kind: 'group',
      key: `g:${section.key}`,
      section,
      sectionIndex,
      expanded,
    });
    return {
      closed: header(false),
      open: header(true),
      items: section.items.map((item) => ({ kind: 'item', key: `i:${item.bookKey}:${item.id}`, item, sectionIndex })),
    };
  });
}

export function catalogListRows(
  sections: readonly CatalogSection[],
  expanded: ReadonlySet<string>,
  made: readonly CatalogSectionRows[] = catalogSectionRows(sections),
): CatalogListRow[] {
  if (sections.length === 1) return made[0].items;
  const rows: CatalogListRow[] = [];
  sections.forEach((section, i) => {
    const open = expanded.has(section.key);
    rows.push(open ? made[i].open : made[i].closed);
    if (open) for (const row of made[i].items) rows.push(row);
  });
  return rows;
}

/**
 * Where each row of a list of fixed-height rows starts and how long it is,
 * so the list can jump to any row without drawing the rows before it.
 */
export function catalogRowLayout(
  rows: readonly CatalogListRow[],
  heights: { group: number; item: number },
): { offsets: number[]; lengths: number[]; total: number } {
  const offsets: number[] = [];
  const lengths: number[] = [];
  let at = 0;
  for (const row of rows) {
    const length = row.kind === 'group' ? heights.group : heights.item;
    offsets.push(at);
    lengths.push(length);
    at += length;
  }
  return { offsets, lengths, total: at };
}
