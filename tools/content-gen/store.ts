// Where the generators keep what they make, all of it plaintext and committed:
//   content/data/<book dir>/bai-NNN.json    item records (published enciphered)
//   content/data/<book dir>/comments.<loc>.json   comment overlays (vi, en), made
//                                           from the texts below for the prose
//                                           the book's items hold
//   content/texts/<book>.json               every Chinese text with its vi and en
//   content/verification/<book>.json        how each puzzle was confirmed
//   tools/book-index/titles/<name>.json     item titles for the book indexes
import fs from 'node:fs';
import path from 'node:path';

import { stripSourceJunk } from '../../web/content/commentCleaners';
import { bookDataDir, itemStem, xqipuEncPath } from '../../web/content/dataPaths';
import { CUC_PROSE_FIELDS, type Cuc } from '../../web/xiangqi/cuc';
import type { Texts } from './texts';

export const REPO = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
/** Where the content and the title files go; a trial run (the benchmark) points both elsewhere. */
export const ROOTS = { content: path.join(REPO, 'content'), titles: path.join(REPO, 'tools', 'book-index', 'titles') };

export function setRoot(dir: string): void {
  ROOTS.content = path.resolve(dir);
  ROOTS.titles = path.join(ROOTS.content, 'titles');
}

export function stemOf(bookKey: string): string {
  return bookKey.replace(/:/g, '__');
}

export function writeJson(file: string, value: unknown): void {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, `${JSON.stringify(value, null, 1)}\n`);
}

export function readJson<T>(file: string, fallback: T): T {
  return fs.existsSync(file) ? (JSON.parse(fs.readFileSync(file, 'utf8')) as T) : fallback;
}

export function itemFile(bookKey: string, id: number, root = ROOTS.content): string {
  return path.join(root, 'data', bookDataDir(bookKey), `${itemStem(bookKey, id)}.json`);
}

export function xqipuFile(slug: string, session: number, id: number, root = ROOTS.content): string {
  return path.join(root, 'data', xqipuEncPath(slug, session, id).replace(/\.enc$/, '.json'));
}

export function writeItem(bookKey: string, item: Cuc): void {
  writeJson(itemFile(bookKey, item.id), item);
}

/** Translations of a book's texts: Chinese -> {vi?, en?} (a text may lack one on purpose). */
export type TextTable = Record<string, { vi?: string; en?: string }>;

export function textsFile(bookKey: string): string {
  return path.join(ROOTS.content, 'texts', `${stemOf(bookKey)}.json`);
}

/** Adds texts to a book's table (sorted, so the file does not churn). */
export function addTexts(bookKey: string, texts: Iterable<Texts | { zh: string; vi?: string; en?: string }>): void {
  const table = readJson<TextTable>(textsFile(bookKey), {});
  for (const t of texts) {
    const entry: { vi?: string; en?: string } = {};
    if (t.vi !== undefined) entry.vi = t.vi;
    if (t.en !== undefined) entry.en = t.en;
    table[t.zh] = entry;
  }
  writeJson(
    textsFile(bookKey),
    Object.fromEntries(Object.entries(table).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))),
  );
}

/** Every prose text of an item record, at any depth. */
export function proseTexts(node: unknown, out = new Set<string>()): Set<string> {
  if (Array.isArray(node)) for (const n of node) proseTexts(n, out);
  else if (node && typeof node === 'object') {
    for (const [k, v] of Object.entries(node)) {
      if ((CUC_PROSE_FIELDS as readonly string[]).includes(k) && typeof v === 'string') out.add(v.trim());
      else proseTexts(v, out);
    }
  }
  return out;
}

export function listItemFiles(dir: string): string[] {
  if (!fs.existsSync(dir)) return [];
  return fs
    .readdirSync(dir)
    .filter((f) => /^(bai|cuc)-\d+\.json$/.test(f))
    .sort()
    .map((f) => path.join(dir, f));
}

/** The books that have a text table. */
export function booksWithTexts(): string[] {
  const dir = path.join(ROOTS.content, 'texts');
  if (!fs.existsSync(dir)) return [];
  return fs
    .readdirSync(dir)
    .filter((f) => f.endsWith('.json'))
    .map((f) => f.slice(0, -'.json'.length).replace(/__/g, ':'))
    .sort();
}

/**
 * Rewrites the comment overlays of every book that has a text table: for each
 * prose text its items hold, the table's vi and en entries.
 */
export function writeCommentOverlays(bookKeys: string[]): void {
  for (const bookKey of bookKeys) {
    const table = readJson<TextTable>(textsFile(bookKey), {});
    const dir = path.join(ROOTS.content, 'data', bookDataDir(bookKey));
    const prose = new Set<string>();
    for (const f of listItemFiles(dir)) proseTexts(JSON.parse(fs.readFileSync(f, 'utf8')), prose);
    for (const locale of ['vi', 'en'] as const) {
      const overlay: Record<string, string> = {};
      for (const text of [...prose].sort()) {
        // A text that carries source clutter is looked up by its cleaned form too.
        const cleaned = stripSourceJunk(text);
        const key = table[text]?.[locale] ? text : cleaned;
        const t = table[key]?.[locale];
        if (t) overlay[key] = t;
      }
      const file = path.join(dir, `comments.${locale}.json`);
      if (Object.keys(overlay).length) writeJson(file, overlay);
      else fs.rmSync(file, { force: true });
    }
  }
}

/** Title entries for the book indexes, per book: id -> titles. */
export type TitleEntries = Record<string, Record<string, unknown>>;

/** Replaces the titles a generator gives for the given books in its own title file. */
export function writeTitles(name: string, byBook: Map<string, Record<number, unknown>>): void {
  const file = path.join(ROOTS.titles, `${name}.json`);
  const old = readJson<{ bookKey: string; items: Record<string, unknown> }[]>(file, []);
  const merged = new Map(old.map((e) => [e.bookKey, e.items]));
  for (const [bookKey, items] of byBook) merged.set(bookKey, { ...(merged.get(bookKey) ?? {}), ...items });
  const out = [...merged.entries()]
    .sort(([a], [b]) => (a < b ? -1 : 1))
    .map(([bookKey, items]) => ({
      bookKey,
      items: Object.fromEntries(Object.entries(items).sort(([a], [b]) => Number(a) - Number(b))),
    }));
  writeJson(file, out);
}
