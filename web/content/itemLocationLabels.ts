// Where an item sits, in the reader's language: the location's four titles
// replaced by their translations from the catalogue and library overlays.
import { formatItemTitle } from '../platform/locale';
import {
  catalogItem,
  getBookIndex,
  isBookKey,
  itemUnit,
  QTB_SERIES_KEY,
  resolveItemLocation,
  seriesKeyOf,
  type ItemLocation,
} from './bookRegistry';
import {
  catalogItemFallbackTitle,
  catalogText,
  chapterTitlePath,
  itemTitlePath,
  libraryEntryTitle,
  librarySectionTitle,
  bookTitlePath,
  type Overlay,
} from './catalogOverlays';

export type Translate = (key: string, values?: Record<string, unknown>) => string;

export function localizedSeriesTitle(series: string, library: Overlay | null | undefined, fallback: string): string {
  if (series === 'sat-pha') return librarySectionTitle(library, 'sat-pha', fallback);
  if (series === 'qtb') return libraryEntryTitle(library, 'series:qtb', fallback);
  if (series === 'vkr') return libraryEntryTitle(library, 'vkr', fallback);
  return fallback;
}

export function localizeItemLocation(
  bookKey: string,
  itemId: number,
  catalog: Overlay | null | undefined,
  library: Overlay | null | undefined,
  locale: string,
  translate: Translate,
): ItemLocation | null {
  const location = resolveItemLocation(bookKey, itemId);
  if (!location) return null;
  const index = getBookIndex(bookKey);
  const item = catalogItem(index, itemId);
  const unitTitle = formatItemTitle(itemUnit(bookKey), item?.indexInGroup ?? itemId, translate);
  const out: ItemLocation = {
    ...location,
    itemTitle: catalogText(catalog, itemTitlePath(itemId), catalogItemFallbackTitle(item, locale, unitTitle)),
    bookTitle: catalogText(catalog, bookTitlePath(), location.bookTitle),
    seriesTitle: localizedSeriesTitle(seriesKeyOf(bookKey), library, location.seriesTitle),
  };
  const group = index.groups.find((g) => g.itemIds.includes(itemId));
  if (location.chapterTitle && group)
    out.chapterTitle = catalogText(catalog, chapterTitlePath(group.key), location.chapterTitle);
  return out;
}

/** A location's titles on one line, each title once. */
export function gameSourceLabel(location: ItemLocation): string {
  const titles = [location.seriesTitle, location.bookTitle, location.chapterTitle, location.itemTitle];
  const parts: string[] = [];
  let previous: string | undefined;
  for (const raw of titles) {
    const title = (raw ?? '').trim();
    if (!title) continue;
    if (title === previous) continue;
    parts.push(title);
    previous = title;
  }
  return parts.join(' · ');
}

/** The one-line label of a game played from a book item, in the reader's language. */
export function localizeGameSourceLabel(
  location: ItemLocation,
  catalogs: ReadonlyMap<string, Overlay> | Readonly<Record<string, Overlay>>,
  library: Overlay | null | undefined,
  locale: string,
  translate: Translate,
): string {
  if (!isBookKey(location.bookKey) || location.bookKey === QTB_SERIES_KEY) return gameSourceLabel(location);
  const catalog =
    catalogs instanceof Map ? catalogs.get(location.bookKey) : (catalogs as Record<string, Overlay>)[location.bookKey];
  const localized = localizeItemLocation(location.bookKey, location.itemId, catalog, library, locale, translate);
  return gameSourceLabel(localized ?? location);
}
