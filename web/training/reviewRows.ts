// Where a review row leads and what it is called: opening-book games by their
// record key, book items by "book:id"; anything else (personal books) leads nowhere here.
import { formatItemTitle } from '../platform/locale';
import { QTB_SERIES_KEY, isBookKey, itemDisplayFallback, itemHref, itemUnit } from '../content/bookRegistry';
import { localizeItemLocation, type Translate } from '../content/itemLocationLabels';
import type { Overlay } from '../content/catalogOverlays';
import { xqipuSessionTitle } from '../content/catalogOverlays';
import { parseXqipuRecordKey, xqipuItemDisplay, xqipuItemHref } from '../content/xqipuData';
import type { ReviewRowResolver } from './reviewList';

export type ReviewRowContext = {
  locale: string;
  t: Translate;
  catalogs: ReadonlyMap<string, Overlay>;
  library: Overlay | null;
  sessions: Overlay | null;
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
  return (key) => {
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
