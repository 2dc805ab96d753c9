// Screen hooks over the overlays, in the interface's current language. In
// Vietnamese they answer at once with the built-in texts; otherwise they are
// not ready until the overlay of the current language (and books) arrives, and
// a result that arrives after the language or the books changed is dropped.
import { useEffect, useMemo, useState } from 'react';
import { resolveLocale } from '../platform/locale';
import { useLocaleStore } from '../platform/localeStore';
import {
  catalogText,
  libraryEntryDescription,
  libraryEntryTitle,
  librarySectionTitle,
  loadCatalogOverlay,
  loadCatalogOverlays,
  loadLibraryOverlay,
  loadXqipuSessionOverlay,
  xqipuSessionTitle,
  type Overlay,
} from './catalogOverlays';
import { loadCommentOverlay, type CommentOverlayLoad } from './commentOverlays';

const EMPTY: Overlay = Object.freeze({});
const NO_BOOKS: ReadonlyMap<string, Overlay> = new Map();

export function useResolvedLocale(): string {
  return resolveLocale(useLocaleStore((s) => s.preference));
}

/**
 * The value loaded for a request, or `empty` while it is pending. A null request
 * needs nothing loaded and is ready at once. Only the result of the current
 * request is kept.
 */
export function useLoadedFor<T>(
  request: string | null,
  load: () => Promise<T>,
  empty: T,
): { value: T; ready: boolean } {
  const [held, setHeld] = useState<{ request: string; value: T } | null>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: `load` and `empty` are rebuilt on every render; the request key names what is loaded.
  useEffect(() => {
    if (request === null) return;
    let current = true;
    load().then(
      (value) => {
        if (current) setHeld({ request, value });
      },
      () => {
        if (current) setHeld({ request, value: empty });
      },
    );
    return () => {
      current = false;
    };
  }, [request]);
  if (request === null) return { value: empty, ready: true };
  if (held && held.request === request) return { value: held.value, ready: true };
  return { value: empty, ready: false };
}

export function useCatalogOverlay(bookKey: string | null | undefined) {
  const locale = useResolvedLocale();
  const request = locale === 'vi' || !bookKey ? null : `${bookKey}|${locale}`;
  const { value: overlay, ready } = useLoadedFor(request, () => loadCatalogOverlay(bookKey!, locale), EMPTY);
  const text = useMemo(() => (key: string, fallback: string) => catalogText(overlay, key, fallback), [overlay]);
  return { text, ready, locale, overlay };
}

export function useCatalogOverlayBooks(bookKeys: readonly string[]) {
  const locale = useResolvedLocale();
  const joined = [...new Set(bookKeys)].sort().join('\u0001');
  // A new array of the same books is the same request.
  const keys = useMemo(() => (joined ? joined.split('\u0001') : []), [joined]);
  const request = locale === 'vi' || keys.length === 0 ? null : `${keys.join(',')}|${locale}`;
  const { value: overlays, ready } = useLoadedFor(request, () => loadCatalogOverlays(keys, locale), NO_BOOKS);
  const textFor = useMemo(
    () => (bookKey: string, key: string, fallback: string) => catalogText(overlays.get(bookKey), key, fallback),
    [overlays],
  );
  return { textFor, locale, ready, overlays };
}

export function useLibraryOverlay() {
  const locale = useResolvedLocale();
  const { value: overlay, ready } = useLoadedFor(
    locale === 'vi' ? null : locale,
    () => loadLibraryOverlay(locale),
    EMPTY,
  );
  return useMemo(
    () => ({
      entryTitle: (entry: string, fallback: string) => libraryEntryTitle(overlay, entry, fallback),
      entryDescription: (entry: string, fallback: string) => libraryEntryDescription(overlay, entry, fallback),
      sectionTitle: (section: string, fallback: string) => librarySectionTitle(overlay, section, fallback),
      ready,
      locale,
      overlay,
    }),
    [overlay, ready, locale],
  );
}

export function useXqipuSessionOverlay() {
  const locale = useResolvedLocale();
  const { value: overlay, ready } = useLoadedFor(
    locale === 'vi' ? null : locale,
    () => loadXqipuSessionOverlay(locale),
    EMPTY,
  );
  const sessionTitle = useMemo(
    () => (slug: string, session: number, fallback: string) => xqipuSessionTitle(overlay, slug, session, fallback),
    [overlay],
  );
  return { sessionTitle, ready, locale, overlay };
}

const NOT_LOADED: CommentOverlayLoad = { found: false, overlay: EMPTY };

/**
 * The comment overlay of a book in the current language. Until it has loaded
 * (and when it is missing) the overlay is empty, so Vietnamese and English
 * readers see no untranslated comment.
 */
export function useCommentOverlay(bookKey: string | null | undefined) {
  const locale = useResolvedLocale();
  const request = bookKey ? `${bookKey}|${locale}` : null;
  const { value, ready } = useLoadedFor(request, () => loadCommentOverlay(bookKey!, locale), NOT_LOADED);
  return { found: value.found, overlay: value.found ? value.overlay : EMPTY, ready: ready && request !== null, locale };
}
