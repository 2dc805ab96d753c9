// Where a review row leads and what it is called: opening-book games by their
// record key, book items by "book:id", personal-book items by "user-book:<item id>"
// while the item is still in its book; anything else leads nowhere.
import { formatItemTitle } from '../platform/locale';
import { QTB_SERIES_KEY, isBookKey, itemDisplayFallback, itemHref, itemUnit } from '../content/bookRegistry';
import { localizeItemLocation, type Translate } from '../content/itemLocationLabels';
import type { Overlay } from '../content/catalogOverlays';
import { xqipuSessionTitle } from '../content/catalogOverlays';
import { parseXqipuRecordKey, xqipuItemDisplay, xqipuItemHref } from '../content/xqipuData';
import type { ReviewRowResolver } from './reviewList';

/** What the review list needs of the personal books: titles by id. */
export type PersonalBooks = {
  books: readonly { id: string; title: string }[];
  items: readonly { id: string; bookId: string; title: string }[];
};

const USER_BOOK_KEY = 'user-book:';

export type ReviewRowContext = {
  locale: string;
  t: Translate;
  catalogs: ReadonlyMap<string, Overlay>;
  library: Overlay | null;
  sessions: Overlay | null;
  personal?: PersonalBooks;
};

const BAI_TITLE = /^Bài\s+(\d+)$/;

/** "book:id" split at its last ":", when it names an item of a known book. */
export function bookItemOfKey(key: string): { bookKey: string; itemId: number } | null {
  const at = key.lastIndexOf(':');
  if (at <= 0) return null;
  const bookKey = key.slice(0, at);
  const itemId = Number(key.slice(at + 1));
  if (!Number.isInteger(itemId) || !isBookKey(bookKey) || bookKey === QTB_SERIES_KEY) return null;
  return { bookKey, itemId };
}

export function reviewRowResolver(ctx: ReviewRowContext): ReviewRowResolver {
  const personalItems = new Map(ctx.personal?.items.map((i) => [i.id, i]));
  const personalBooks = new Map(ctx.personal?.books.map((b) => [b.id, b]));
  return (key) => {
    if (key.startsWith(USER_BOOK_KEY)) {
      const item = personalItems.get(key.slice(USER_BOOK_KEY.length));
      const book = item ? personalBooks.get(item.bookId) : undefined;
      if (!item || !book) return null;
      return {
        href: `/user-book/${encodeURIComponent(book.id)}/${encodeURIComponent(item.id)}`,
        title: item.title,
        bookTitle: book.title,
      };
    }
    const game = parseXqipuRecordKey(key);
    if (game) {
      const shown = xqipuItemDisplay(game.bookSlug, game.session, game.globalId);
      const m = BAI_TITLE.exec(shown.itemTitle);
      return {
        href: xqipuItemHref(game.bookSlug, game.session, game.globalId),
        title: m ? ctx.t('xqipu.itemTitle', { n: Number(m[1]) }) : shown.itemTitle,
        bookTitle: xqipuSessionTitle(ctx.sessions, game.bookSlug, game.session, shown.bookTitle),
      };
    }
    const item = bookItemOfKey(key);
    if (!item) return null;
    const href = itemHref(item.bookKey, item.itemId);
    const location = localizeItemLocation(
      item.bookKey,
      item.itemId,
      ctx.catalogs.get(item.bookKey),
      ctx.library,
      ctx.locale,
      ctx.t,
    );
    if (location) return { href, title: location.itemTitle, bookTitle: location.bookTitle };
    const fallback = itemDisplayFallback(item.bookKey, item.itemId);
    return { href, title: formatItemTitle(itemUnit(item.bookKey), fallback.index, ctx.t), bookTitle: item.bookKey };
  };
}
