// Title overlays: flat maps from a text key to its translation, looked up with
// the built-in Vietnamese text as fallback. One per book and locale, one for
// the library's entries and sections, one for the opening sessions; each is its
// own piece of the page, loaded on first need. Pure: no React.
//
// Overlay texts are content from outside the code: screens show them as plain
// text only, never as markup.
import type { CatalogItem } from './bookIndexData';
import {
  CATALOG_OVERLAY_PIECES,
  LIBRARY_OVERLAY_PIECES,
  SESSION_OVERLAY_PIECES,
  type OverlayPiece,
} from './generated/overlayPieces';

export type Overlay = Readonly<Record<string, string>>;
export type OverlayLocale = 'vi' | 'en' | 'zh' | 'zh-Hant';

const EMPTY: Overlay = Object.freeze({});

// ---------------------------------------------------------------------------
// Keys

export const bookTitlePath = (): string => 'book.title';
export const bookDescriptionPath = (): string => 'book.description';
export const chapterTitlePath = (group: string): string => `chapter.${group}.title`;
export const chapterSubtitlePath = (group: string): string => `chapter.${group}.subtitle`;
export const chapterHandicapPath = (group: string): string => `chapter.${group}.handicap`;
export const sectionTabTitlePath = (section: string): string => `section.${section}.title`;
export const itemTitlePath = (id: number | string): string => `item.${id}.title`;
export const itemSubtitlePath = (id: number | string): string => `item.${id}.subtitle`;
export const libraryEntryTitlePath = (entry: string): string => `entry.${entry}.title`;
export const libraryEntryDescriptionPath = (entry: string): string => `entry.${entry}.description`;
export const librarySectionTitlePath = (section: string): string => `section.${section}.title`;

export function xqipuSessionOverlayKey(slug: string, session: number): string {
  return `${slug}:s${String(session).padStart(2, '0')}`;
}

export function catalogText(overlay: Overlay | null | undefined, key: string, fallback: string): string {
  const v = overlay?.[key];
  return typeof v === 'string' && v !== '' ? v : fallback;
}

/** The overlay a loaded piece holds: its default export or itself, when a plain object. */
function overlayOfPiece(mod: unknown): Overlay {
  const value = mod && typeof mod === 'object' && 'default' in mod ? (mod as { default: unknown }).default : mod;
  if (!value || typeof value !== 'object' || Array.isArray(value)) return EMPTY;
  return value as Overlay;
}

// Tests swap the generated pieces for counted fakes.
let pieces = {
  catalog: CATALOG_OVERLAY_PIECES as Readonly<Record<string, OverlayPiece>>,
  library: LIBRARY_OVERLAY_PIECES as Readonly<Record<string, OverlayPiece>>,
  sessions: SESSION_OVERLAY_PIECES as Readonly<Record<string, OverlayPiece>>,
};

export function setOverlayPieces(next: Partial<typeof pieces> | null): void {
  pieces = next
    ? { ...pieces, ...next }
    : { catalog: CATALOG_OVERLAY_PIECES, library: LIBRARY_OVERLAY_PIECES, sessions: SESSION_OVERLAY_PIECES };
  clearCatalogOverlayCache();
  clearLibraryOverlayCache();
  clearXqipuSessionOverlayCache();
}

// ---------------------------------------------------------------------------
// Catalogue overlays

const catalogCache = new Map<string, Overlay>();

export function loadCatalogOverlayModule(bookKey: string, locale: string): OverlayPiece | undefined {
  return pieces.catalog[`${bookKey}:${locale}`];
}

export async function loadCatalogOverlay(bookKey: string, locale: string): Promise<Overlay> {
  if (locale === 'vi') return EMPTY;
  const key = `${bookKey}:${locale}`;
  const cached = catalogCache.get(key);
  if (cached) return cached;
  const piece = loadCatalogOverlayModule(bookKey, locale);
  if (!piece) {
    catalogCache.set(key, EMPTY);
    return EMPTY;
  }
  try {
    const overlay = overlayOfPiece(await piece());
    // An empty overlay is not kept, so a later call looks again.
    if (Object.keys(overlay).length > 0) catalogCache.set(key, overlay);
    return overlay;
  } catch {
    return EMPTY;
  }
}

export async function loadCatalogOverlays(bookKeys: readonly string[], locale: string): Promise<Map<string, Overlay>> {
  const out = new Map<string, Overlay>();
  if (locale === 'vi') return out;
  const loaded = await Promise.all(bookKeys.map((k) => loadCatalogOverlay(k, locale)));
  bookKeys.forEach((k, i) => out.set(k, loaded[i]));
  return out;
}

export function clearCatalogOverlayCache(): void {
  catalogCache.clear();
}

const CJK_IDEOGRAPH = /[\u4e00-\u9fff]/;

/** An item's title where the overlay has none. */
export function catalogItemFallbackTitle(
  item: CatalogItem | null | undefined,
  locale: string,
  fallback: string,
): string {
  if ((locale === 'zh' || locale === 'zh-Hant') && item?.titleZh) {
    const numbered = /^第\d+局\s*(.+)$/u.exec(item.titleZh);
    if (numbered) return numbered[1];
    if (CJK_IDEOGRAPH.test(item.titleZh)) return item.titleZh;
  }
  return item?.title || fallback;
}

/** A Chinese text shown as a second line, except where the interface is Chinese already. */
export function secondaryChineseSubtitle(locale: string, chinese: string | null | undefined): string | undefined {
  if (locale === 'zh' || locale === 'zh-Hant') return undefined;
  return chinese || undefined;
}

// ---------------------------------------------------------------------------
// The library overlay and the session overlay keep only the latest locale.

type Held = { locale: string; overlay: Overlay } | null;

function latestLocaleLoader(table: () => Readonly<Record<string, OverlayPiece>>) {
  let held: Held = null;
  return {
    async load(locale: string): Promise<Overlay> {
      if (locale === 'vi') return EMPTY;
      if (held && held.locale === locale) return held.overlay;
      const piece = table()[locale];
      let overlay: Overlay = EMPTY;
      if (piece) {
        try {
          overlay = overlayOfPiece(await piece());
        } catch {
          overlay = EMPTY;
        }
      }
      held = { locale, overlay };
      return overlay;
    },
    clear(): void {
      held = null;
    },
  };
}

const libraryLoader = latestLocaleLoader(() => pieces.library);
const sessionLoader = latestLocaleLoader(() => pieces.sessions);

export const loadLibraryOverlay = (locale: string): Promise<Overlay> => libraryLoader.load(locale);
export const clearLibraryOverlayCache = (): void => libraryLoader.clear();
export const loadXqipuSessionOverlay = (locale: string): Promise<Overlay> => sessionLoader.load(locale);
export const clearXqipuSessionOverlayCache = (): void => sessionLoader.clear();

export function libraryEntryTitle(overlay: Overlay | null | undefined, entry: string, fallback: string): string {
  return catalogText(overlay, libraryEntryTitlePath(entry), fallback);
}

export function libraryEntryDescription(
  overlay: Overlay | null | undefined,
  entry: string,
  fallback: string,
): string | undefined {
  if (!fallback) return undefined;
  return catalogText(overlay, libraryEntryDescriptionPath(entry), fallback);
}

export function librarySectionTitle(overlay: Overlay | null | undefined, section: string, fallback: string): string {
  return catalogText(overlay, librarySectionTitlePath(section), fallback);
}

export function xqipuSessionTitle(
  overlay: Overlay | null | undefined,
  slug: string,
  session: number,
  fallback: string,
): string {
  return catalogText(overlay, xqipuSessionOverlayKey(slug, session), fallback);
}
