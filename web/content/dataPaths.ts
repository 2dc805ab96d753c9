// Where every content file lives on the content origin, relative to the data
// (or narration) base, and which version each kind of file is asked for.
// Pure: the content tool lays its output out with these same functions.

function pad(n: number, width: number): string {
  return String(n).padStart(width, '0');
}

/** The folder of a book's files. */
export function bookDataDir(bookKey: string): string {
  if (bookKey === 'vkr') return 'vel-ka-ro';
  if (bookKey.startsWith('qtb:')) return `quat-trung-bi/quyen-${bookKey.slice(4)}`;
  if (bookKey.startsWith('sat-pha:')) return `sat-pha/${bookKey.slice(8)}`;
  return bookKey;
}

/** The classic manuals number their items "cuc", every other book "bai". */
function usesCucFiles(bookKey: string): boolean {
  return bookKey === 'vkr' || bookKey.startsWith('qtb:');
}

/** An item's file name without ".enc": "cuc-05", "cuc-100", "bai-007", "bai-1348". */
export function itemStem(bookKey: string, id: number): string {
  if (usesCucFiles(bookKey)) return `cuc-${pad(id, id <= 99 ? 2 : 3)}`;
  return `bai-${pad(id, 3)}`;
}

export function itemEncPath(bookKey: string, id: number): string {
  return `${bookDataDir(bookKey)}/${itemStem(bookKey, id)}.enc`;
}

export function commentOverlayEncPath(bookKey: string, locale: string): string {
  return `${bookDataDir(bookKey)}/comments.${locale}.enc`;
}

/** A narrated comment's clip, under the narration base. */
export function commentTtsPath(bookKey: string, locale: string, id: number, hash: string): string {
  return `${bookDataDir(bookKey)}/${locale}/${itemStem(bookKey, id)}/${hash}.wav`;
}

/** A narrated interface phrase, under the narration base. */
export function uiTtsPath(locale: string, hash: string): string {
  return `ui/${locale}/${hash}.wav`;
}

/** A game of an opening-book session. */
export function xqipuEncPath(slug: string, session: number, id: number): string {
  return `xqipu/${slug}/s${pad(session, 2)}/bai-${pad(id, 3)}.enc`;
}

/** {base}/{path}, with "?v=" and the version when there is one. */
export function versionedDataUrl(base: string, path: string, version?: number | string | null): string {
  const url = `${base}/${path}`;
  return version === undefined || version === null || version === '' ? url : `${url}?v=${version}`;
}

/** The versions an index carries for its files (book or session index). */
export type DataVersions = { dataVersion?: number; commentVersion?: number; ttsVersion?: number };

export function itemDataVersion(index: DataVersions): number | undefined {
  return index.dataVersion;
}

export function commentFileVersion(index: DataVersions): number | undefined {
  return index.commentVersion ?? index.dataVersion;
}

export function commentTtsVersion(index: DataVersions): number | undefined {
  return index.ttsVersion ?? index.commentVersion ?? index.dataVersion;
}
