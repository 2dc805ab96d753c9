// The home tab's "continue reading" card: the item the user opened last, with
// its book and chapter and how much of the book has been solved. Pure: the
// screen hands in the overlay texts and the training records.
import { formatItemTitle } from '../platform/locale';
import { progressKey, type TrainingRecord } from '../training/srs';
import type { LibraryAccentKey } from '../content/libraryAccent';
import { bookAccentKey } from '../content/bookAccent';
import {
  availableItemOrder,
  catalogItem,
  getBookIndex,
  hasItem,
  isBookKey,
  itemHref,
  itemUnit,
} from '../content/bookRegistry';
import { bookTitlePath, catalogItemFallbackTitle, chapterTitlePath, itemTitlePath } from '../content/catalogOverlays';

export type Translate = (key: string, values?: Record<string, unknown>) => string;
/** An overlay text of a book, with its fallback. */
export type OverlayText = (bookKey: string, key: string, fallback: string) => string;

export type ContinueReadingRow = {
  href: string;
  accentKey: LibraryAccentKey;
  title: string;
  description: string;
  meta?: string;
};

/**
 * The card for the last visit, or null when its item is not in its book any
 * more. `records` is null while the training store is not restored (no
 * progress line then).
 */
export function continueReadingRow(
  visit: { itemBookKey: string; itemId: number } | null | undefined,
  text: OverlayText,
  locale: string,
  t: Translate,
  records: Readonly<Record<string, TrainingRecord>> | null,
): ContinueReadingRow | null {
  if (!visit) return null;
  const book = visit.itemBookKey;
  if (!isBookKey(book) || !hasItem(book, visit.itemId)) return null;
  const index = getBookIndex(book);
  const item = catalogItem(index, visit.itemId);
  if (!item) return null;
  const group = index.groups.find((g) => g.itemIds.includes(visit.itemId));
  const position = item.indexInGroup ?? (group ? group.itemIds.indexOf(visit.itemId) + 1 : visit.itemId);
  const title = text(
    book,
    itemTitlePath(visit.itemId),
    catalogItemFallbackTitle(item, locale, formatItemTitle(itemUnit(book), position, t)),
  );
  let description = text(book, bookTitlePath(), index.title);
  if (group?.title && group.title !== index.title)
    description += ` · ${text(book, chapterTitlePath(group.key), group.title)}`;
  const row: ContinueReadingRow = {
    href: itemHref(book, visit.itemId),
    accentKey: bookAccentKey(book),
    title,
    description,
  };
  if (records) {
    const order = availableItemOrder(book);
    const solved = order.filter((id) => records[progressKey(book, id)] !== undefined).length;
    if (order.length > 0 && solved > 0) row.meta = t('book.progressSolved', { solved, total: order.length });
  }
  return row;
}
