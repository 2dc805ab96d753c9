#!/usr/bin/env node
// Writes the book index data that the page compiles in: one compact source per
// book (expanded into the index shapes at first use), the opening collection's
// sessions, and the lazily loaded title overlays (per book and locale, the
// library's entries and sections, the opening sessions).
//
// Run by the build; it rewrites only files whose content changed, so an
// unchanged input leaves the bundler's cache warm. See --help for the inputs.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '../..');
const DEFAULT_INPUT = path.join(HERE, 'books.json');
const DEFAULT_TITLES = path.join(HERE, 'titles');
const DEFAULT_OUT = path.join(REPO, 'web/content/generated');
const OVERLAY_LOCALES = ['en', 'zh', 'zh-Hant'];
const ITEMS_PER_XQIPU_CHAPTER = 12;
const MAX_GAMES_PER_SESSION = 600;

const HELP = `Usage: node tools/book-index/gen-book-index.mjs [--check] [--input FILE] [--titles DIR] [--out DIR]

Writes the book index data compiled into the page (web/content/generated/):
  bookIndexSources.ts     one compact source per book: shape, versions, chapters
                          (item ids as ranges), titles that are not neutral
  xqipuSources.ts         the nine openings and the game count of every session
  catalog/<loc>/<book>.ts title overlays per book (and the series "qtb") for en, zh, zh-Hant
  library.<loc>.ts        library entry and section texts per locale
  sessions.<loc>.ts       opening-session titles per locale
  overlayPieces.ts        the lazy loaders of all overlays above

Options:
  --check        write nothing; exit 1 when a file would change (used by the tests)
  --input FILE   structure of the books (default: tools/book-index/books.json)
  --titles DIR   directory of title files (default: tools/book-index/titles); optional
  --out DIR      output directory (default: web/content/generated)

Titles. An item or chapter without a title of its own gets a neutral one: the
item unit and its place in its chapter ("Bài 3", "Cục 3"; "Problem 3"/"Deal 3",
"第 3 题"/"第 3 局" in the overlays) and "Chương n" ("Chapter n", "第 n 章"), as the
interface's dictionaries write units and chapters.
Content generators that publish items give real titles through title files:
every *.json file in the titles directory, read in name order (a later file
wins), shaped as

  {
    "bookKey": "sat-pha:lien-tuong-sat",
    "items": {
      "1": { "vi": "Song xa chiếu tướng", "zh": "双车错", "zh-Hant": "雙車錯",
             "en": "Two chariots", "subtitle": { "vi": "...", "en": "..." } }
    },
    "chapters": {
      "1": { "vi": "Xe và Mã", "en": "Chariot and horse", "zh": "车马类", "zh-Hant": "車馬類" }
    }
  }

"vi" is the title compiled into the index; "zh" also becomes the item's Chinese
title in books that carry one; "en", "zh" and "zh-Hant" go to the overlays. Item
ids must exist in the book; chapter keys are the book's group keys (chapter
numbers, or the volume for "qtb:" books). Counts, ids, chapters and versions
come only from the structure file, never from title files.

The structure file fixes: book keys and shapes, item counts, chapter counts (or
an explicit chapterLayout), skipped ids ("skip"), data/comment/narration
versions, library sections and book titles in four languages; for the opening
collection the sessions, games and chapters per opening (split into sessions of
at most ${MAX_GAMES_PER_SESSION} games that meet the chapter count exactly).
`;

function parseArgs(argv) {
  const args = { check: false, input: DEFAULT_INPUT, titles: DEFAULT_TITLES, out: DEFAULT_OUT };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--help' || a === '-h') args.help = true;
    else if (a === '--check') args.check = true;
    else if (a === '--input') args.input = path.resolve(argv[++i]);
    else if (a === '--titles') args.titles = path.resolve(argv[++i]);
    else if (a === '--out') args.out = path.resolve(argv[++i]);
    else throw new Error(`unknown argument: ${a}`);
  }
  return args;
}

// ---------------------------------------------------------------------------
// Neutral titles

const UNIT_WORDS = {
  cuc: { vi: 'Cục', en: 'Deal', zh: '局', 'zh-Hant': '局' },
  bai: { vi: 'Bài', en: 'Problem', zh: '题', 'zh-Hant': '題' },
};

function neutralItemTitle(unit, n, locale) {
  const w = UNIT_WORDS[unit][locale];
  return locale === 'zh' || locale === 'zh-Hant' ? `第 ${n} ${w}` : `${w} ${n}`;
}

function neutralChapterTitle(n, locale) {
  if (locale === 'vi') return `Chương ${n}`;
  if (locale === 'en') return `Chapter ${n}`;
  return `第 ${n} 章`;
}

// ---------------------------------------------------------------------------
// Layout of items into chapters

function range(a, b) {
  const out = [];
  for (let i = a; i <= b; i++) out.push(i);
  return out;
}

function expandRanges(parts) {
  return parts.flatMap((p) => (Array.isArray(p) ? range(p[0], p[1]) : [p]));
}

/** Ids in ascending order as numbers and [first, last] runs. */
function compactRanges(ids) {
  const out = [];
  let i = 0;
  while (i < ids.length) {
    let j = i;
    while (j + 1 < ids.length && ids[j + 1] === ids[j] + 1) j++;
    out.push(j > i ? [ids[i], ids[j]] : ids[i]);
    i = j + 1;
  }
  return out;
}

/** The book's ids: 1.. with skipped ids passed over, `items` of them. */
function bookIds(book) {
  const skip = new Set(book.skip ?? []);
  const ids = [];
  for (let id = 1; ids.length < book.items; id++) if (!skip.has(id)) ids.push(id);
  return ids;
}

/** Chapters as id lists: explicit, or the ids cut into near-equal runs. */
function chapterLists(book) {
  if (book.chapterLayout) return book.chapterLayout.map(expandRanges);
  const ids = bookIds(book);
  const n = book.shape === 'qtb' ? 1 : book.chapters;
  const base = Math.floor(ids.length / n);
  const extra = ids.length % n;
  const out = [];
  let at = 0;
  for (let c = 0; c < n; c++) {
    const size = base + (c < extra ? 1 : 0);
    out.push(ids.slice(at, at + size));
    at += size;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Title files

function readTitleFiles(dir, booksByKey) {
  const byBook = new Map();
  if (!fs.existsSync(dir)) return byBook;
  const files = fs
    .readdirSync(dir)
    .filter((f) => f.endsWith('.json'))
    .sort();
  for (const f of files) {
    const file = path.join(dir, f);
    const data = JSON.parse(fs.readFileSync(file, 'utf8'));
    const entries = Array.isArray(data) ? data : [data];
    for (const e of entries) {
      const book = booksByKey.get(e.bookKey);
      if (!book) throw new Error(`${f}: unknown book key ${JSON.stringify(e.bookKey)}`);
      const ids = new Set(chapterLists(book).flat());
      const acc = byBook.get(e.bookKey) ?? { items: new Map(), chapters: new Map() };
      for (const [id, t] of Object.entries(e.items ?? {})) {
        if (!ids.has(Number(id))) throw new Error(`${f}: ${e.bookKey} has no item ${id}`);
        acc.items.set(Number(id), { ...acc.items.get(Number(id)), ...t });
      }
      const groupKeys = new Set(groupKeysOf(book));
      for (const [key, t] of Object.entries(e.chapters ?? {})) {
        if (!groupKeys.has(key)) throw new Error(`${f}: ${e.bookKey} has no chapter ${key}`);
        acc.chapters.set(key, { ...acc.chapters.get(key), ...t });
      }
      byBook.set(e.bookKey, acc);
    }
  }
  return byBook;
}

function groupKeysOf(book) {
  if (book.shape === 'qtb') return [String(book.volume)];
  return chapterLists(book).map((_, i) => String(i + 1));
}

function unitOf(book) {
  return book.shape === 'vkr' || book.shape === 'qtb' ? 'cuc' : 'bai';
}

// ---------------------------------------------------------------------------
// Outputs

function bookSource(book, titles) {
  const lists = chapterLists(book);
  const src = {
    shape: book.shape ?? 'book',
    versions: Object.fromEntries(
      ['dataVersion', 'commentVersion', 'ttsVersion'].filter((k) => book[k] != null).map((k) => [k, book[k]]),
    ),
  };
  if (book.shape === 'vkr') {
    Object.assign(src, {
      title: book.title.vi,
      author: book.author,
      source: book.source,
      description: book.description.vi,
    });
  } else if (book.shape === 'qtb') {
    src.volume = book.volume;
    src.title = book.title.vi;
    if (book.handicap) src.handicap = book.handicap.vi;
    if (book.noIndexInGroup) src.noIndexInGroup = true;
  } else {
    src.title = `${book.title.vi} (${book.title.zh})`;
    src.titleZh = book.title.zh;
    src.description = book.description.vi;
  }
  src.chapters = lists.map((ids, i) => {
    const key = groupKeysOf(book)[i];
    const c = { ids: compactRanges([...ids].sort((a, b) => a - b)) };
    // Keep a chapter's own reading order when it is not ascending.
    if (ids.some((id, k) => k > 0 && id < ids[k - 1])) c.ids = ids;
    const t = titles?.chapters.get(key);
    if (t?.vi) c.title = t.vi;
    return c;
  });
  const itemTitles = {};
  for (const [id, t] of [...(titles?.items ?? new Map())].sort((a, b) => a[0] - b[0])) {
    const o = {};
    if (t.vi) o.title = t.vi;
    if (t.zh && src.shape === 'book') o.titleZh = t.zh;
    if (t.subtitle?.vi) o.subtitle = t.subtitle.vi;
    if (Object.keys(o).length) itemTitles[id] = o;
  }
  if (Object.keys(itemTitles).length) src.titles = itemTitles;
  return src;
}

function catalogOverlay(book, titles, locale) {
  const o = {};
  o['book.title'] = book.title[locale];
  if (book.description?.[locale]) o['book.description'] = book.description[locale];
  const lists = chapterLists(book);
  const keys = groupKeysOf(book);
  lists.forEach((_ids, i) => {
    const key = keys[i];
    const own = titles?.chapters.get(key)?.[locale];
    if (book.shape === 'qtb') {
      o[`chapter.${key}.title`] = own ?? book.title[locale];
      if (book.handicap) o[`chapter.${key}.handicap`] = book.handicap[locale];
    } else {
      o[`chapter.${key}.title`] = own ?? neutralChapterTitle(i + 1, locale);
    }
  });
  const unit = unitOf(book);
  lists.forEach((ids) => {
    ids.forEach((id, k) => {
      const t = titles?.items.get(id);
      const n = book.noIndexInGroup ? id : k + 1;
      o[`item.${id}.title`] = t?.[locale] ?? neutralItemTitle(unit, n, locale);
      if (t?.subtitle?.[locale]) o[`item.${id}.subtitle`] = t.subtitle[locale];
    });
  });
  return o;
}

function qtbSeriesOverlay(input, books, locale) {
  const s = input.series.qtb;
  const o = { 'book.title': s[locale], 'book.description': s.description[locale] };
  for (const b of books.filter((b) => b.shape === 'qtb')) {
    o[`chapter.${b.volume}.title`] = b.title[locale];
    if (b.handicap) o[`chapter.${b.volume}.handicap`] = b.handicap[locale];
  }
  return o;
}

const LIBRARY_ORDER = [
  'sat-pha:lien-tuong-sat',
  'sat-pha:sha-zhao-da-quan',
  'sat-pha:qi-zi-gong-sha',
  'vkr',
  'series:qtb',
  'bu-ju-xian-jing',
  'bu-ju-ding-shi',
  'bu-ju-pian-zhao',
  'bu-ju-yi-xing',
  'fan-gong-ma-zhuan-ji',
  'ma-pao-zheng-xiong',
  'xiang-qi-bing-fa-ping-feng-ma',
  'xiang-qi-bing-fa-shun-pao',
  'xiang-qi-bing-fa-lie-pao',
  'xiang-qi-bing-fa-fan-gong-ma',
  'xiang-qi-bing-fa-dan-ti-ma',
  'lie-pao-zong-heng-tan',
  'xian-dai-shun-pao-xin-bian',
  'lie-shou-pao-bu-ju',
  'zhong-ju-miao-shou-300',
  'wu-guan-jun-zhong-ju',
  'jian-yi-sheng-shi',
  'jing-qiao-shi-yong-100',
  'shi-yong-can-ju-1',
  'shi-yong-can-ju-2',
  'shi-yong-can-ju-3',
  'bai-ju-xiang-qi-pu',
  'shi-qing-ya-qu',
];

function libraryTexts(input, booksByKey) {
  const entries = {};
  for (const key of LIBRARY_ORDER) {
    if (key === 'series:qtb') {
      const s = input.series.qtb;
      entries[key] = { title: s, description: s.description };
    } else {
      const b = booksByKey.get(key);
      entries[key] = { title: b.title, description: b.description };
    }
  }
  return entries;
}

function libraryOverlay(input, booksByKey, locale) {
  const o = {};
  for (const [key, e] of Object.entries(libraryTexts(input, booksByKey))) {
    o[`entry.${key}.title`] = e.title[locale];
    o[`entry.${key}.description`] = e.description[locale];
  }
  for (const [id, t] of Object.entries(input.sections)) o[`section.${id}.title`] = t[locale];
  return o;
}

/** Game counts per session meeting the opening's games and chapters exactly. */
export function splitSessions(opening, emptySessions) {
  const empty = new Set(
    emptySessions.filter((k) => k.startsWith(`${opening.slug}:`)).map((k) => Number(k.split(':')[1])),
  );
  const filled = range(1, opening.sessions).filter((s) => !empty.has(s));
  const pad = ITEMS_PER_XQIPU_CHAPTER * opening.chapters - opening.games;
  const n = filled.length;
  if (pad < 0 || pad > (ITEMS_PER_XQIPU_CHAPTER - 1) * n)
    throw new Error(`${opening.slug}: games and chapters do not fit`);
  const counts = new Map(range(1, opening.sessions).map((s) => [s, 0]));
  filled.forEach((s, i) => {
    const chapters = Math.floor(opening.chapters / n) + (i < opening.chapters % n ? 1 : 0);
    const short = Math.floor(pad / n) + (i < pad % n ? 1 : 0);
    const games = ITEMS_PER_XQIPU_CHAPTER * chapters - short;
    if (games > MAX_GAMES_PER_SESSION || games < 1) throw new Error(`${opening.slug} s${s}: ${games} games`);
    counts.set(s, games);
  });
  return range(1, opening.sessions).map((s) => counts.get(s));
}

function xqipuSource(input) {
  const x = input.xqipu;
  const empty = new Set(x.emptySessions);
  return {
    sourceSite: x.sourceSite,
    openings: x.openings.map((o, i) => ({
      slug: o.slug,
      title: o.title,
      titleZh: o.titleZh,
      parentTermId: 100 + i,
      sessions: splitSessions(o, x.emptySessions).map((games, k) =>
        empty.has(`${o.slug}:${k + 1}`) ? [games] : [games, x.dataVersion],
      ),
    })),
  };
}

function sessionOverlay(input, locale) {
  const o = {};
  for (const op of input.xqipu.openings) {
    for (let s = 1; s <= op.sessions; s++) {
      const key = `${op.slug}:s${String(s).padStart(2, '0')}`;
      if (locale === 'en') o[key] = `${op.en}, part ${s}`;
      else o[key] = `${locale === 'zh' ? op.titleZh : op.titleZhHant} 第 ${s} 集`;
    }
  }
  return o;
}

function fileStem(key) {
  return key.replace(/:/g, '__');
}

const HEADER = '// Generated by tools/book-index/gen-book-index.mjs from tools/book-index/. Do not edit.\n';

function tsModule(body) {
  return `${HEADER}${body}\n`;
}

function json(v) {
  return JSON.stringify(v);
}

export function generate(input, titleDir) {
  const books = input.books;
  const booksByKey = new Map(books.map((b) => [b.key, b]));
  const titles = readTitleFiles(titleDir, booksByKey);
  const files = new Map();

  const sources = Object.fromEntries(books.map((b) => [b.key, bookSource(b, titles.get(b.key))]));
  const qtb = input.series.qtb;
  const meta = { author: qtb.author, dynasty: qtb.dynasty, description: qtb.description.vi, stats: qtb.stats };
  files.set(
    'bookIndexSources.ts',
    tsModule(
      `import type { BookIndexSource, QtbSeriesMeta } from '../bookIndexData';\n\n` +
        `export const BOOK_INDEX_SOURCES: Readonly<Record<string, BookIndexSource>> = {\n` +
        books.map((b) => `  ${json(b.key)}: ${json(sources[b.key])},`).join('\n') +
        `\n};\n\nexport const QTB_SERIES_META: QtbSeriesMeta = ${json(meta)};`,
    ),
  );

  const x = xqipuSource(input);
  files.set(
    'xqipuSources.ts',
    tsModule(
      `import type { XqipuSource } from '../xqipuData';\n\n` +
        `// Per opening, each session as [games] or [games, dataVersion].\n` +
        `export const XQIPU_SOURCE: XqipuSource = {\n  sourceSite: ${json(x.sourceSite)},\n  openings: [\n` +
        x.openings.map((o) => `    ${json(o)},`).join('\n') +
        `\n  ],\n};`,
    ),
  );

  const pieces = [];
  for (const locale of OVERLAY_LOCALES) {
    for (const b of books) {
      const rel = `catalog/${locale}/${fileStem(b.key)}.ts`;
      files.set(
        rel,
        tsModule(`export default ${JSON.stringify(catalogOverlay(b, titles.get(b.key), locale), null, 1)};`),
      );
      pieces.push([`${b.key}:${locale}`, rel]);
    }
    const rel = `catalog/${locale}/qtb.ts`;
    files.set(rel, tsModule(`export default ${JSON.stringify(qtbSeriesOverlay(input, books, locale), null, 1)};`));
    pieces.push([`qtb:${locale}`, rel]);
  }
  const library = [];
  const session = [];
  for (const locale of OVERLAY_LOCALES) {
    files.set(
      `library.${locale}.ts`,
      tsModule(`export default ${JSON.stringify(libraryOverlay(input, booksByKey, locale), null, 1)};`),
    );
    files.set(
      `sessions.${locale}.ts`,
      tsModule(`export default ${JSON.stringify(sessionOverlay(input, locale), null, 1)};`),
    );
    library.push(locale);
    session.push(locale);
  }
  const loader = (rel) => `() => import('./${rel.replace(/\.ts$/, '')}')`;
  files.set(
    'overlayPieces.ts',
    tsModule(
      `// Each overlay is its own piece of the page, loaded on first need.\n` +
        `export type OverlayPiece = () => Promise<unknown>;\n\n` +
        `/** Catalogue overlays by "{book key}:{locale}". */\n` +
        `export const CATALOG_OVERLAY_PIECES: Readonly<Record<string, OverlayPiece>> = {\n` +
        pieces.map(([k, rel]) => `  ${json(k)}: ${loader(rel)},`).join('\n') +
        `\n};\n\nexport const LIBRARY_OVERLAY_PIECES: Readonly<Record<string, OverlayPiece>> = {\n` +
        library.map((l) => `  ${json(l)}: ${loader(`library.${l}.ts`)},`).join('\n') +
        `\n};\n\nexport const SESSION_OVERLAY_PIECES: Readonly<Record<string, OverlayPiece>> = {\n` +
        session.map((l) => `  ${json(l)}: ${loader(`sessions.${l}.ts`)},`).join('\n') +
        `\n};`,
    ),
  );
  return files;
}

function main() {
  let args;
  try {
    args = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(e.message);
    console.error(HELP);
    process.exit(2);
  }
  if (args.help) {
    process.stdout.write(HELP);
    return;
  }
  const input = JSON.parse(fs.readFileSync(args.input, 'utf8'));
  const files = generate(input, args.titles);
  const stale = [];
  for (const [rel, text] of files) {
    const file = path.join(args.out, rel);
    const old = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
    if (old === text) continue;
    stale.push(rel);
    if (!args.check) {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, text);
    }
  }
  // Files left over from books that no longer exist.
  const known = new Set(files.keys());
  const walk = (dir, prefix) =>
    fs.existsSync(dir)
      ? fs
          .readdirSync(dir, { withFileTypes: true })
          .flatMap((d) =>
            d.isDirectory() ? walk(path.join(dir, d.name), `${prefix}${d.name}/`) : [`${prefix}${d.name}`],
          )
      : [];
  for (const rel of walk(args.out, '')) {
    if (known.has(rel)) continue;
    stale.push(`${rel} (left over)`);
    if (!args.check) fs.rmSync(path.join(args.out, rel));
  }
  if (args.check) {
    if (stale.length) {
      console.error(
        `book index data is out of date (${stale.length} files), run: node tools/book-index/gen-book-index.mjs\n  ${stale.slice(0, 10).join('\n  ')}`,
      );
      process.exit(1);
    }
    console.log('book index data is up to date');
  } else {
    console.log(stale.length ? `book index data: ${stale.length} files written` : 'book index data: up to date');
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
