// Comment overlays: per book and locale, an enciphered data file mapping a
// comment's source text to its translation, and the localisation of an item
// record's prose with it. Pure: no React.
//
// Comments and their translations are untrusted text: they are shown as plain
// text only, never as markup.
import { CUC_PROSE_FIELDS, type Cuc } from '../xiangqi/cuc';
import { getBookIndex } from './bookRegistry';
import {
  isAnnotatorOnly,
  isCatalogBlurb,
  isVariationTreeLabel,
  stripDisplayedTreeNav,
  stripSourceJunk,
} from './commentCleaners';
import { bookDataClient, isMissingFileError } from './dataClientPort';

export type CommentOverlay = Readonly<Record<string, string>>;
export interface CommentOverlayLoad {
  found: boolean;
  overlay: CommentOverlay;
}

const EMPTY: CommentOverlay = Object.freeze({});
const cache = new Map<string, CommentOverlayLoad>();
const inFlight = new Map<string, Promise<CommentOverlayLoad>>();

function isChinese(locale: string): boolean {
  return locale === 'zh' || locale === 'zh-Hant';
}

function asOverlay(value: unknown): CommentOverlay {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return EMPTY;
  return value as CommentOverlay;
}

async function fetchCommentOverlay(bookKey: string, locale: string): Promise<CommentOverlayLoad> {
  const index = getBookIndex(bookKey);
  const client = bookDataClient();
  const text = await client.loadEncryptedText(
    client.commentOverlayEncPath(bookKey, locale),
    index.commentVersion ?? index.dataVersion,
  );
  return { found: true, overlay: asOverlay(JSON.parse(text)) };
}

export function loadCommentOverlay(bookKey: string, locale: string): Promise<CommentOverlayLoad> {
  // Chinese readers see the source texts themselves.
  if (isChinese(locale)) return Promise.resolve({ found: true, overlay: EMPTY });
  const key = `${bookKey}:${locale}`;
  const cached = cache.get(key);
  if (cached) return Promise.resolve(cached);
  const pending = inFlight.get(key);
  if (pending) return pending;
  const load = fetchCommentOverlay(bookKey, locale)
    .then((result) => {
      cache.set(key, result);
      return result;
    })
    .catch((e: unknown) => {
      const missing: CommentOverlayLoad = { found: false, overlay: EMPTY };
      // A missing file stays missing until the page restarts; any other failure is tried again next time.
      if (isMissingFileError(e)) cache.set(key, missing);
      return missing;
    })
    .finally(() => {
      if (inFlight.get(key) === load) inFlight.delete(key);
    });
  inFlight.set(key, load);
  return load;
}

export function clearCommentOverlayCache(): void {
  cache.clear();
  inFlight.clear();
}

export function commentOverlayText(overlay: CommentOverlay | null | undefined, text: string): string {
  const v = overlay?.[text];
  return typeof v === 'string' && v !== '' ? v : text;
}

function overlayEntry(overlay: CommentOverlay, key: string): string | undefined {
  const v = overlay[key];
  return typeof v === 'string' && v.trim() !== '' ? v : undefined;
}

/**
 * The prose to show for one source text, or nothing. In Vietnamese and English
 * a text without a translation is not shown; in Chinese the cleaned source is.
 */
export function localizedProse(
  locale: string,
  text: string,
  overlay: CommentOverlay | null | undefined,
): string | undefined {
  const trimmed = text.trim();
  if (!trimmed) return undefined;
  if (isCatalogBlurb(trimmed) || isVariationTreeLabel(trimmed) || isAnnotatorOnly(trimmed)) return undefined;
  let candidate: string;
  if (isChinese(locale)) {
    candidate = stripSourceJunk(trimmed);
  } else {
    const o = overlay ?? EMPTY;
    let entry = overlayEntry(o, trimmed);
    if (entry === undefined) {
      const cleaned = stripSourceJunk(trimmed);
      if (cleaned !== trimmed) entry = overlayEntry(o, cleaned);
    }
    if (entry === undefined) return undefined;
    candidate = stripSourceJunk(entry.trim());
    if (!candidate) return undefined;
  }
  const shown = stripDisplayedTreeNav(candidate);
  return shown || undefined;
}

function localizeNode(node: unknown, locale: string, overlay: CommentOverlay | null | undefined): void {
  if (Array.isArray(node)) {
    for (const child of node) localizeNode(child, locale, overlay);
    return;
  }
  if (!node || typeof node !== 'object') return;
  const obj = node as Record<string, unknown>;
  for (const field of CUC_PROSE_FIELDS) {
    const value = obj[field];
    if (typeof value !== 'string') continue;
    const prose = localizedProse(locale, value, overlay);
    if (prose === undefined) delete obj[field];
    else obj[field] = prose;
  }
  for (const child of Object.values(obj)) localizeNode(child, locale, overlay);
}

/** A localised deep copy of an item record; the record passed in is not changed. */
export function localizeCuc(record: Cuc, locale: string, overlay: CommentOverlay | null | undefined): Cuc {
  const copy = JSON.parse(JSON.stringify(record)) as Cuc;
  localizeNode(copy, locale, overlay);
  return copy;
}
