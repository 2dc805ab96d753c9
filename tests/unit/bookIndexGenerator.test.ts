// The book index generator: real titles from title files flow into the
// compiled sources and the overlays; bad title files are refused; sessions
// split within the published totals.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { test } from 'node:test';

const ROOT = resolve(__dirname, '..', '..');
// A path in a variable: the generator is plain JavaScript without type declarations.
const GENERATOR = join(ROOT, 'tools/book-index/gen-book-index.mjs');
const input = JSON.parse(readFileSync(join(ROOT, 'tools/book-index/books.json'), 'utf8'));

async function generator(): Promise<{
  generate: (input: unknown, titleDir: string) => Map<string, string>;
  splitSessions: (opening: unknown, empty: string[]) => number[];
}> {
  return import(GENERATOR);
}

function withTitles(files: Record<string, unknown>, run: (dir: string) => void | Promise<void>) {
  const dir = mkdtempSync(join(tmpdir(), 'titles-'));
  for (const [name, body] of Object.entries(files)) writeFileSync(join(dir, name), JSON.stringify(body));
  return Promise.resolve(run(dir)).finally(() => rmSync(dir, { recursive: true, force: true }));
}

test('titles from title files reach the index and the overlays; the rest stay neutral', async () => {
  const { generate } = await generator();
  await withTitles(
    {
      'a.json': {
        bookKey: 'sat-pha:lien-tuong-sat',
        items: { '2': { vi: 'Song xa', zh: '双车', 'zh-Hant': '雙車', en: 'Two chariots' } },
        chapters: { '1': { vi: 'Xe', en: 'Chariots' } },
      },
      'b.json': { bookKey: 'sat-pha:lien-tuong-sat', items: { '2': { en: 'Twin chariots' } } },
    },
    (dir) => {
      const files = generate(input, dir);
      const sources = files.get('bookIndexSources.ts')!;
      assert.match(sources, /"titles":\{"2":\{"title":"Song xa","titleZh":"双车"\}\}/);
      assert.match(sources, /\{"ids":\[\[1,89\]\],"title":"Xe"\}/);
      const en = files.get('catalog/en/sat-pha__lien-tuong-sat.ts')!;
      assert.match(en, /"item.2.title": "Twin chariots"/, 'a later file wins');
      assert.match(en, /"item.3.title": "Problem 3"/);
      assert.match(en, /"chapter.1.title": "Chariots"/);
      assert.match(en, /"chapter.2.title": "Chapter 2"/);
      assert.match(files.get('catalog/zh-Hant/sat-pha__lien-tuong-sat.ts')!, /"item.2.title": "雙車"/);
    },
  );
});

test('title files naming a book, item or chapter that does not exist are refused', async () => {
  const { generate } = await generator();
  const cases: [string, unknown, RegExp][] = [
    ['unknown book', { bookKey: 'nope', items: {} }, /unknown book key "nope"/],
    ['skipped id', { bookKey: 'jian-yi-sheng-shi', items: { '77': { vi: 'x' } } }, /has no item 77/],
    ['id past the end', { bookKey: 'vkr', items: { '32': { vi: 'x' } } }, /has no item 32/],
    ['unknown chapter', { bookKey: 'qtb:3', chapters: { '1': { vi: 'x' } } }, /has no chapter 1/],
  ];
  for (const [name, body, error] of cases) {
    await withTitles({ 't.json': body }, (dir) => assert.throws(() => generate(input, dir), error, name));
  }
});

test('sessions split within the totals: at most 600 games, chapters met exactly', async () => {
  const { splitSessions } = await generator();
  for (const o of input.xqipu.openings) {
    const games = splitSessions(o, input.xqipu.emptySessions);
    assert.equal(games.length, o.sessions, o.slug);
    assert.equal(
      games.reduce((a, b) => a + b, 0),
      o.games,
      o.slug,
    );
    assert.equal(
      games.reduce((a, g) => a + Math.ceil(g / 12), 0),
      o.chapters,
      o.slug,
    );
    assert.ok(games.every((g) => g <= 600));
  }
  assert.throws(() => splitSessions({ slug: 'x', sessions: 1, games: 700, chapters: 59 }, []), /x s1: 700 games/);
  assert.throws(() => splitSessions({ slug: 'x', sessions: 2, games: 30, chapters: 5 }, []), /do not fit/);
});
