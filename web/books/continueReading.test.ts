import test from 'node:test';
import assert from 'node:assert/strict';
import { dueRecord } from '../training/testkit/records';
import { continueReadingRow } from './continueReading';

const t = (key: string, v?: Record<string, unknown>) => (v ? `${key}${JSON.stringify(v)}` : key);
const noOverlay = (_book: string, _key: string, fallback: string) => fallback;
const BOOK = 'fan-gong-ma-zhuan-ji';
const visit = (itemId: number, itemBookKey = BOOK) => ({ itemBookKey, itemId });

test('the card names the item, its book and chapter, and links to the item', () => {
  assert.deepEqual(continueReadingRow(visit(53), noOverlay, 'vi', t, {}), {
    href: `/book/${BOOK}/53`,
    accentKey: 'qtb',
    title: 'Bài 4',
    description: 'Phản cung mã chuyên tập · Chương 12',
  });
});

test('overlay texts win over the built-in ones', () => {
  const overlay = (book: string, key: string, fallback: string) =>
    book === BOOK
      ? ({ 'item.53.title': 'Game four', 'book.title': 'The book', 'chapter.12.title': 'Twelve' }[key] ?? fallback)
      : fallback;
  const row = continueReadingRow(visit(53), overlay, 'en', t, null);
  assert.equal(row?.title, 'Game four');
  assert.equal(row?.description, 'The book · Twelve');
});

test('progress line: only with the records restored and something of the book solved', () => {
  const solvedHere = { [`${BOOK}:1`]: dueRecord(0), [`${BOOK}:53`]: dueRecord(0), 'vkr:1': dueRecord(0) };
  const cases: [string, Parameters<typeof continueReadingRow>[4], string | undefined][] = [
    ['records not restored', null, undefined],
    ['nothing solved', {}, undefined],
    ['only another book solved', { 'vkr:1': dueRecord(0) }, undefined],
    ['two of the book solved', solvedHere, 'book.progressSolved{"solved":2,"total":53}'],
  ];
  for (const [what, records, meta] of cases)
    assert.equal(continueReadingRow(visit(53), noOverlay, 'vi', t, records)?.meta, meta, what);
});

test('no card without a visit, or for an item the book no longer lists', () => {
  const cases: [string, Parameters<typeof continueReadingRow>[0]][] = [
    ['no visit', null],
    ['an id past the book', visit(54)],
    ['an unknown book', visit(1, 'no-such-book')],
  ];
  for (const [what, v] of cases) assert.equal(continueReadingRow(v, noOverlay, 'vi', t, {}), null, what);
});
