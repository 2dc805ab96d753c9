import test from 'node:test';
import assert from 'node:assert/strict';
import { restoredXqipuVisits, useXqipuVisitStore, xqipuSessionVisitKey } from './xqipuVisitStore';
import {
  scrollOffsetAt35,
  xqipuChapterTitle,
  xqipuItemTitle,
  xqipuOpeningTitle,
  xqipuRowInChapter,
  xqipuStartChapter,
} from './xqipuScreens';
import { xqipuChapterItemIds } from './xqipuData';

const t = (key: string, v?: Record<string, unknown>) =>
  key === 'xqipu.books.trung-phao-ju' ? 'Central Cannon' : v ? `${key}${JSON.stringify(v)}` : key;

test('titles: "Bài n" and "Chương n" in the reader\'s language, others unchanged; openings by the dictionary when it names them', () => {
  assert.equal(xqipuItemTitle('Bài 7', t), 'xqipu.itemTitle{"n":7}');
  assert.equal(xqipuItemTitle('Bài  12', t), 'xqipu.itemTitle{"n":12}');
  assert.equal(xqipuItemTitle('Ván mẫu', t), 'Ván mẫu');
  assert.equal(xqipuChapterTitle('Chương 3', t), 'xqipu.chapterTitle{"n":3}');
  assert.equal(xqipuChapterTitle('Phần đầu', t), 'Phần đầu');
  assert.equal(xqipuChapterTitle(undefined, t), undefined);
  assert.equal(xqipuOpeningTitle('trung-phao-ju', 'Trung Pháo Cục', t), 'Central Cannon');
  assert.equal(xqipuOpeningTitle('unknown-slug', 'Own title', t), 'Own title');
});

test('a session of 30 games: chapters of 12, 12 and 6; after game 27 it opens at chapter 3 with the game in view', () => {
  assert.deepEqual(
    [1, 2, 3].map((n) => xqipuChapterItemIds(n, 30).length),
    [12, 12, 6],
  );
  const cases: [number | null, number][] = [
    [null, 1],
    [5, 1],
    [12, 1],
    [13, 2],
    [27, 3],
    [31, 1],
    [0, 1],
  ];
  for (const [last, chapter] of cases) assert.equal(xqipuStartChapter(30, last), chapter, String(last));
  assert.equal(xqipuStartChapter(0, 5), 0);
  assert.equal(xqipuRowInChapter(27), 2);
  // Rows of 64 in a view of 600: the third row's top sits at 35 % (210).
  assert.equal(scrollOffsetAt35(2, 64, 600), 0);
  assert.equal(scrollOffsetAt35(8, 72, 600, 96), 96 + 8 * 72 - 210);
});

test('the visit store records the opening, session and game together', () => {
  const s = useXqipuVisitStore.getState();
  s.setLastOpening('qi-ma-ju');
  s.setLastVisit('trung-phao-ju', 3, 27);
  s.setLastSession('fei-xiang-ju', 2);
  const now = useXqipuVisitStore.getState();
  assert.equal(now.lastOpeningSlug, 'fei-xiang-ju');
  assert.deepEqual(now.lastSessionByOpening, { 'trung-phao-ju': 3, 'fei-xiang-ju': 2 });
  assert.deepEqual(now.lastBySession, { [xqipuSessionVisitKey('trung-phao-ju', 3)]: { itemId: 27 } });
  assert.deepEqual(
    restoredXqipuVisits({
      lastOpeningSlug: 5,
      lastSessionByOpening: { a: 1, b: 'x' },
      lastBySession: { 'a:1': { itemId: 3 }, 'b:2': null },
    }),
    {
      lastOpeningSlug: null,
      lastSessionByOpening: { a: 1 },
      lastBySession: { 'a:1': { itemId: 3 } },
    },
  );
});
