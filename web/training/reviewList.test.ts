import test from 'node:test';
import { dueRecord } from './testkit/records';
import assert from 'node:assert/strict';
import { badgeCount, reviewKeys, reviewSections } from './reviewList';
import { bookItemOfKey, reviewRowResolver } from './reviewRows';

const NOW = Date.UTC(2026, 5, 1);
const rec = dueRecord;
const t = (key: string, v?: Record<string, unknown>) => (v ? `${key}${JSON.stringify(v)}` : key);
const resolve = reviewRowResolver({ locale: 'vi', t, catalogs: new Map(), library: null, sessions: null });

test('due keys first, earliest first; saved keys newest first and never repeated from the due list', () => {
  const records = { 'vkr:3': rec(NOW), 'vkr:1': rec(NOW - 5), 'vkr:2': rec(NOW + 1), 'vkr:4': rec(0) };
  const bookmarks = { 'vkr:3': 10, 'vkr:9': 30, 'vkr:8': 20 };
  assert.deepEqual(reviewKeys(records, bookmarks, NOW), { due: ['vkr:1', 'vkr:3'], saved: ['vkr:9', 'vkr:8'] });
});

test("sections by book in the order of each book's first row; keys that lead nowhere are left out", () => {
  const records = {
    'vkr:2': rec(NOW - 3),
    'qtb:1:5': rec(NOW - 2),
    'vkr:7': rec(NOW - 1),
    'user-book:ubook-1:uitem-2': rec(NOW - 4),
    'qtb:4': rec(NOW - 4),
    'nope:1': rec(NOW - 4),
  };
  const sections = reviewSections(records, { 'xqipu:fei-xiang-ju:0:1': 5 }, NOW, resolve);
  assert.deepEqual(
    sections.map((s) => [s.kind, s.rows.map((r) => r.key)]),
    [
      ['due', ['vkr:2', 'vkr:7']],
      ['due', ['qtb:1:5']],
      ['saved', ['xqipu:fei-xiang-ju:0:1']],
    ],
  );
  const first = sections[0].rows[0];
  assert.deepEqual([first.href, first.title, sections[0].bookTitle], ['/book/vkr/2', 'Cục 2', 'Vel Ka Ro']);
  const game = sections[2].rows[0];
  assert.equal(game.href, '/xqipu/fei-xiang-ju/0/1');
  assert.equal(game.title, 'xqipu.itemTitle{"n":1}');
});

test('record keys split at their last colon into a known book and a number', () => {
  const cases: [string, ReturnType<typeof bookItemOfKey>][] = [
    ['vkr:12', { bookKey: 'vkr', itemId: 12 }],
    ['qtb:5-6:3', { bookKey: 'qtb:5-6', itemId: 3 }],
    ['qtb:3', null],
    ['vkr:x', null],
    ['unknown:1', null],
    ['vkr', null],
  ];
  for (const [key, want] of cases) assert.deepEqual(bookItemOfKey(key), want, key);
});

test('badge counts stop at 99+', () => {
  assert.deepEqual([0, 1, 99, 100, 12345].map(badgeCount), ['0', '1', '99', '99+', '99+']);
});
