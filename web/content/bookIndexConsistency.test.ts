// The compiled index data against the published table of the books: every
// count, version, section and fixed fact, for all 32 books. The table below is
// written out independently of the generator's input.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import {
  BOOK_KEYS,
  availableItemIds,
  availableItemOrder,
  bookHeader,
  getBookIndex,
  getQtbSeriesMeta,
} from './bookRegistry';
import { getLibrary, getLibraryEntry } from './libraryCatalog';

// key, section, items, chapters, dataVersion, commentVersion, ttsVersion
type Row = [string, string, number, number, number, number | null, number | null];
const TABLE: Row[] = [
  ['vkr', 'co-pho', 31, 6, 3, 1, null],
  ['qtb:1', 'co-pho', 20, 1, 3, 3, null],
  ['qtb:2', 'co-pho', 13, 1, 3, 1, null],
  ['qtb:3', 'co-pho', 10, 1, 3, 1, null],
  ['qtb:4', 'co-pho', 8, 1, 2, 1, null],
  ['qtb:5-6', 'co-pho', 119, 1, 3, 1, null],
  ['sat-pha:lien-tuong-sat', 'sat-pha', 883, 10, 1, null, null],
  ['sat-pha:qi-zi-gong-sha', 'sat-pha', 81, 7, 6, 1, null],
  ['sat-pha:sha-zhao-da-quan', 'sat-pha', 1348, 28, 4, 3, null],
  ['bai-ju-xiang-qi-pu', 'co-pho', 105, 1, 1, null, null],
  ['bu-ju-ding-shi', 'khai-cuoc', 196, 70, 1, null, null],
  ['bu-ju-pian-zhao', 'khai-cuoc', 97, 2, 1, null, null],
  ['bu-ju-xian-jing', 'khai-cuoc', 100, 2, 1, null, null],
  ['bu-ju-yi-xing', 'khai-cuoc', 100, 2, 1, null, null],
  ['fan-gong-ma-zhuan-ji', 'khai-cuoc', 53, 12, 8, 2, 18],
  ['jian-yi-sheng-shi', 'tan-cuoc', 114, 2, 2, null, null],
  ['jing-qiao-shi-yong-100', 'tan-cuoc', 100, 10, 1, null, null],
  ['lie-pao-zong-heng-tan', 'khai-cuoc', 20, 1, 3, 3, null],
  ['lie-shou-pao-bu-ju', 'khai-cuoc', 73, 1, 2, 1, null],
  ['ma-pao-zheng-xiong', 'khai-cuoc', 28, 1, 3, 1, null],
  ['shi-qing-ya-qu', 'co-pho', 1098, 22, 1, null, null],
  ['shi-yong-can-ju-1', 'tan-cuoc', 300, 10, 3, 1, null],
  ['shi-yong-can-ju-2', 'tan-cuoc', 300, 10, 3, 1, null],
  ['shi-yong-can-ju-3', 'tan-cuoc', 540, 27, 3, null, null],
  ['wu-guan-jun-zhong-ju', 'trung-cuoc', 100, 5, 5, 6, 3],
  ['xian-dai-shun-pao-xin-bian', 'khai-cuoc', 111, 1, 3, 1, null],
  ['xiang-qi-bing-fa-dan-ti-ma', 'khai-cuoc', 19, 2, 3, 1, null],
  ['xiang-qi-bing-fa-fan-gong-ma', 'khai-cuoc', 18, 2, 3, 1, null],
  ['xiang-qi-bing-fa-lie-pao', 'khai-cuoc', 15, 1, 3, 1, null],
  ['xiang-qi-bing-fa-ping-feng-ma', 'khai-cuoc', 87, 10, 3, 1, null],
  ['xiang-qi-bing-fa-shun-pao', 'khai-cuoc', 30, 2, 4, 2, null],
  ['zhong-ju-miao-shou-300', 'trung-cuoc', 299, 17, 6, 7, 2],
];

/** Books whose ids skip one number, with the highest id. */
const SKIPPING: Record<string, number> = { 'jian-yi-sheng-shi': 115, 'shi-yong-can-ju-3': 541 };

test('the table lists the 32 book keys in registry order', () => {
  assert.deepEqual(
    TABLE.map((r) => r[0]),
    [...BOOK_KEYS],
  );
});

for (const [key, section, items, chapters, dataVersion, commentVersion, ttsVersion] of TABLE) {
  test(`index of ${key} matches the table`, () => {
    const index = getBookIndex(key);
    assert.equal(index.totalItems, items, 'totalItems');
    assert.equal(index.items.length, items, 'items');
    assert.equal(index.groups.length, chapters, 'chapters');
    assert.equal(index.dataVersion, dataVersion, 'dataVersion');
    assert.equal(index.commentVersion, commentVersion ?? undefined, 'commentVersion');
    assert.equal(index.ttsVersion, ttsVersion ?? undefined, 'ttsVersion');

    // Every item id is listed in exactly one chapter, and every listed id is an item.
    const listed = index.groups.flatMap((g) => g.itemIds);
    assert.equal(new Set(listed).size, listed.length, 'an id listed twice');
    assert.deepEqual(
      [...listed].sort((a, b) => a - b),
      index.items.map((i) => i.id).sort((a, b) => a - b),
    );
    assert.equal(availableItemOrder(key).length, items);

    // Ids run from 1; two books skip exactly one id.
    const ids = index.items.map((i) => i.id);
    assert.equal(Math.min(...ids), 1);
    assert.equal(Math.max(...ids), SKIPPING[key] ?? items);
    assert.equal(availableItemIds(key).size, items);

    for (const item of index.items) assert.ok(item.title, `item ${item.id} has a title`);
    for (const g of index.groups) assert.ok(g.title, `group ${g.key} has a title`);

    // Library section: the book's own entry, or the series entry for the volumes.
    const entry = getLibraryEntry(key.startsWith('qtb:') ? 'series:qtb' : key);
    assert.equal(entry?.section, section, 'section');
    if (entry?.totalItems != null) assert.equal(entry.totalItems, items, 'library total');
    if (entry?.chapterCount != null) assert.equal(entry.chapterCount, chapters, 'library chapters');
    assert.equal(index.notation !== undefined, key === 'vkr', 'notation only in vkr');
  });
}

test('fixed facts: vkr chapters 4 and 5, the qtb volumes and series stats', () => {
  const vkr = getBookIndex('vkr');
  assert.deepEqual(vkr.groups[3].itemIds, [17, 18, 19, 20, 31]);
  assert.equal(vkr.groups[4].itemIds[0], 21);
  assert.equal(vkr.title, 'Vel Ka Ro');

  assert.deepEqual(getQtbSeriesMeta().stats, { totalCuc: 170, openingCuc: 51, endgameCuc: 119 });
  const series = getBookIndex('qtb');
  assert.equal(series.totalItems, 170);
  assert.deepEqual(
    series.groups.map((g) => [g.bookKey, g.label]),
    [
      ['qtb:1', { kind: 'volume', n: 1 }],
      ['qtb:2', { kind: 'volume', n: 2 }],
      ['qtb:3', { kind: 'volume', n: 3 }],
      ['qtb:4', { kind: 'volume', n: 4 }],
      ['qtb:5-6', { kind: 'volumeRange', start: 5, end: 6 }],
    ],
  );
  assert.equal(series.dataVersion, undefined);
  const opening = ['qtb:1', 'qtb:2', 'qtb:3', 'qtb:4'].reduce((n, k) => n + getBookIndex(k).totalItems, 0);
  assert.equal(opening, 51);
  // Handicap only in volumes 3 and 4.
  assert.deepEqual(
    series.groups.map((g) => g.handicap !== undefined),
    [false, false, true, true, false],
  );
  assert.ok(getBookIndex('qtb:5-6').items.every((i) => i.indexInGroup === undefined));
  assert.ok(getBookIndex('qtb:1').items.every((i) => i.indexInGroup !== undefined));
});

test('library: 28 entries, totals and chapter counts agree with the indexes', () => {
  assert.equal(getLibrary().entries.length, 28);
  for (const e of getLibrary().entries) {
    const index = getBookIndex(e.kind === 'series' ? e.seriesKey! : e.key);
    assert.equal(e.title, index.title);
    assert.equal(e.description, index.description ?? '');
  }
  // The header read without building an index agrees with the index, for every key.
  for (const key of [...BOOK_KEYS, 'qtb']) {
    const { title, titleZh, description } = getBookIndex(key);
    assert.deepEqual(bookHeader(key), JSON.parse(JSON.stringify({ title, titleZh, description })), key);
  }
});

test('the committed index data are what the generator makes from its input', () => {
  execFileSync(process.execPath, ['tools/book-index/gen-book-index.mjs', '--check'], { stdio: 'pipe' });
});
