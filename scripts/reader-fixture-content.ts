// Writes the reader's sample items into the local origin's plaintext fixtures:
// three items of an openings book (a fork of two single-line branches with a
// nested one, variants with nested variants and methods, a plain annotated
// line), the book's comment files for Vietnamese and English, the narration
// entries of their Vietnamese comments, and two games of the opening
// collection (a plain line and a fork) for its game page.
//
//   node --import tsx scripts/reader-fixture-content.ts           write the files
//   node --import tsx scripts/reader-fixture-content.ts --check   fail when they differ
import fs from 'node:fs';
import path from 'node:path';
import type { Cuc } from '../web/xiangqi/cuc';
import { plainItem, twoFootnotesItem, variantsItem } from '../web/xiangqi/testkit/items';

export const READER_FIXTURE_BOOK = 'fan-gong-ma-zhuan-ji';
/** The book's last items: earlier ones are left to the library's own content. */
export const READER_FIXTURE_IDS = { fork: 51, variants: 52, plain: 53 } as const;
/** The collection's last games, for the same reason. */
export const XQIPU_FIXTURE = { slug: 'trung-phao-ju', session: 31, plain: 429, fork: 430 } as const;

const FIXTURES = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'tools', 'content-origin', 'fixtures');

const ENGLISH: Record<string, string> = {
  'Pháo đầu mở cuộc.': 'The central cannon opens the game.',
  'Ngựa ra bảo vệ.': 'The horse comes out to guard.',
  'Xe đen ra sớm.': "Black's chariot comes out early.",
  'Xe ra nhanh.': 'The chariot develops quickly.',
  'Nhánh lồng.': 'A nested branch.',
  'Đen phòng thủ.': 'Black defends.',
  'Một.': 'One.',
  'Hai.': 'Two.',
  'Ba.': 'Three.',
  'Hai cách đi': 'Two ways to go on',
};

function proseOf(node: unknown, out: Set<string>): Set<string> {
  if (Array.isArray(node)) node.forEach((n) => proseOf(n, out));
  else if (node && typeof node === 'object') {
    for (const [k, v] of Object.entries(node)) {
      if (['comment', 'note', 'blackNote', 'description'].includes(k) && typeof v === 'string') out.add(v);
      else proseOf(v, out);
    }
  }
  return out;
}

export function readerFixtureFiles(): Map<string, string> {
  const items: Cuc[] = [twoFootnotesItem(READER_FIXTURE_IDS.fork), variantsItem(READER_FIXTURE_IDS.variants), plainItem(READER_FIXTURE_IDS.plain)];
  const files = new Map<string, string>();
  const dir = path.join('data', READER_FIXTURE_BOOK);
  for (const item of items) files.set(path.join(dir, `bai-0${item.id}.json`), JSON.stringify(item, null, 1) + '\n');
  const prose = [...proseOf(items, new Set())].sort();
  const vi: Record<string, string> = {};
  const en: Record<string, string> = {};
  for (const text of prose) {
    vi[text] = text;
    if (!ENGLISH[text]) throw new Error(`no English for ${text}`);
    en[text] = ENGLISH[text];
  }
  files.set(path.join(dir, 'comments.vi.json'), JSON.stringify(vi, null, 1) + '\n');
  files.set(path.join(dir, 'comments.en.json'), JSON.stringify(en, null, 1) + '\n');
  const games = path.join('data', 'xqipu', XQIPU_FIXTURE.slug, `s${XQIPU_FIXTURE.session}`);
  for (const game of [plainItem(XQIPU_FIXTURE.plain), twoFootnotesItem(XQIPU_FIXTURE.fork)])
    files.set(path.join(games, `bai-${game.id}.json`), JSON.stringify(game, null, 1) + '\n');
  return files;
}

/** The narration entries of the sample items' comments, by item. */
export function readerNarrationEntries(): { bookKey: string; locale: string; itemId: number; text: string }[] {
  const items: Cuc[] = [twoFootnotesItem(READER_FIXTURE_IDS.fork), variantsItem(READER_FIXTURE_IDS.variants), plainItem(READER_FIXTURE_IDS.plain)];
  return items.flatMap((item) =>
    [...proseOf([item.mainline, item.methods ?? [], item.cuoc ?? []], new Set())]
      .sort()
      .map((text) => ({ bookKey: READER_FIXTURE_BOOK, locale: 'vi', itemId: item.id, text })),
  );
}

function main() {
  const check = process.argv.includes('--check');
  const stale: string[] = [];
  for (const [rel, text] of readerFixtureFiles()) {
    const file = path.join(FIXTURES, rel);
    const have = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
    if (have === text) continue;
    if (check) stale.push(rel);
    else {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, text);
    }
  }
  // Narration: the other entries of the shared list stay as they are.
  const narrationFile = path.join(FIXTURES, 'tts', 'narration.json');
  if (fs.existsSync(narrationFile)) {
    const list = JSON.parse(fs.readFileSync(narrationFile, 'utf8')) as { bookKey?: string }[];
    const next = [...list.filter((e) => e.bookKey !== READER_FIXTURE_BOOK), ...readerNarrationEntries()];
    const text = JSON.stringify(next, null, 1) + '\n';
    if (fs.readFileSync(narrationFile, 'utf8') !== text) {
      if (check) stale.push('tts/narration.json');
      else fs.writeFileSync(narrationFile, text);
    }
  }
  if (stale.length) {
    console.error(`reader fixtures out of date (run without --check): ${stale.join(', ')}`);
    process.exit(1);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) main();
