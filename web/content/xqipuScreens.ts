// What the opening lists show: titles in the reader's language, the chapter
// a session opens at, and where a list scrolls to put the last entry in view.
import { XQIPU_ITEMS_PER_CHAPTER, xqipuChapterCount, xqipuChapterOfId } from './xqipuData';

export type Translate = (key: string, values?: Record<string, unknown>) => string;

const BAI = /^Bài\s+(\d+)$/;
const CHUONG = /^Chương\s+(\d+)$/;

export function xqipuItemTitle(title: string, t: Translate): string {
  const m = BAI.exec(title);
  return m ? t('xqipu.itemTitle', { n: Number(m[1]) }) : title;
}

export function xqipuChapterTitle(title: string | null | undefined, t: Translate): string | undefined {
  if (!title) return undefined;
  const m = CHUONG.exec(title);
  return m ? t('xqipu.chapterTitle', { n: Number(m[1]) }) : title;
}

/** The dictionary's name of an opening when it has one, else the opening's own title. */
export function xqipuOpeningTitle(slug: string, ownTitle: string, t: Translate): string {
  const key = `xqipu.books.${slug}`;
  const text = t(key);
  return text && text !== key ? text : ownTitle;
}

/** The chapter (from 1) a session opens at: the last game's, when it lies in the session. */
export function xqipuStartChapter(totalItems: number, lastItemId: number | null | undefined): number {
  const chapters = xqipuChapterCount(totalItems);
  if (chapters === 0) return 0;
  if (!lastItemId || lastItemId < 1 || lastItemId > totalItems) return 1;
  return xqipuChapterOfId(lastItemId);
}

/** Where a row sits in its chapter's list (from 0). */
export function xqipuRowInChapter(itemId: number): number {
  return (itemId - 1) % XQIPU_ITEMS_PER_CHAPTER;
}

/** The scroll offset that puts a row of fixed height at 35 % of the view's height. */
export function scrollOffsetAt35(rowIndex: number, rowHeight: number, viewHeight: number, headerHeight = 0): number {
  return Math.max(0, headerHeight + rowIndex * rowHeight - viewHeight * 0.35);
}
