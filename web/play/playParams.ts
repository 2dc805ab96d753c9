// Addresses of "/play": a position given by FEN, or a book item (the book's
// path segment and the item's number) whose start position is played.
import { bookPathSegment } from '../content/bookRegistry';

export function itemPlayHref(bookKey: string, id: number, title?: string): string {
  const query = new URLSearchParams({ book: bookPathSegment(bookKey), id: String(id) });
  if (title) query.set('title', title);
  return `/play?${query.toString()}`;
}

export type PlayMode = { kind: 'fen'; fen: string } | { kind: 'book'; segment: string; id: number } | { kind: 'free' };

/** A FEN wins; otherwise a book segment and a finite item number select the item. */
export function playModeFromParams(params: { fen?: string; book?: string; id?: string }): PlayMode {
  const fen = params.fen?.trim();
  if (fen) return { kind: 'fen', fen };
  const id = Number(params.id);
  if (params.book && params.id !== undefined && params.id.trim() !== '' && Number.isFinite(id)) {
    return { kind: 'book', segment: params.book, id };
  }
  return { kind: 'free' };
}
