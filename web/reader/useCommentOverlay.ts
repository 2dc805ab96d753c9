// Translated comments of a book for the language on show. Until translations
// are served, every book reads its own text.
import type { Cuc } from '../xiangqi/cuc';

export type CommentOverlay = Readonly<Record<string, string>>;

const EMPTY: CommentOverlay = Object.freeze({});

export function useCommentOverlay(_bookKey: string | undefined): CommentOverlay {
  return EMPTY;
}

/** The item as the reader shows it in a language; the record itself is never changed. */
export function localizedItem(item: Cuc, _locale: string, _overlay: CommentOverlay): Cuc {
  return item;
}
