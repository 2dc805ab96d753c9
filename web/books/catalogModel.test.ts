import test from 'node:test';
import assert from 'node:assert/strict';
import { DAY_MS } from '../training/srs';
import { dueRecord } from '../training/testkit/records';
import { getBookIndex } from '../content/bookRegistry';
import type { BookIndex, CatalogGroup } from '../content/bookIndexData';
import {
  catalogListRows,
  catalogProgress,
  catalogRowLayout,
  catalogSectionRows,
  catalogSections,
  catalogTabs,
  lastVisitTab,
  locateItem,
  progressMark,
  type CatalogSection,
} from './catalogModel';

const NOW = Date.UTC(2026, 3, 1);
const t = (key: string, v?: Record<string, unknown>) => (v ? `${key}${JSON.stringify(v)}` : key);
const noOverlay = (_book: string, _key: string, fallback: string) => fallback;

test("progress marks from the training record at the screen's time", () => {
  const mastered = { ...dueRecord(NOW + DAY_MS), status: 'mastered' as const };
  const cases: [ReturnType<typeof progressMark>, Parameters<typeof progressMark>[0]][] = [
    [null, undefined],
    ['due', dueRecord(NOW)],
    ['due', { ...mastered, srs: { ...mastered.srs, dueAt: NOW - 1 } }],
    ['solved', dueRecord(NOW + 1)],
    ['mastered', mastered],
    // Never scheduled is never due.
    ['solved', dueRecord(0)],
  ];
  for (const [want, record] of cases) assert.equal(progressMark(record, NOW), want, JSON.stringify(record?.srs));
});

test("a series catalogue keeps each volume's own book key for items, marks and progress", () => {
  const sections = catalogSections('qtb', getBookIndex('qtb'), noOverlay, 'en', t);
  assert.deepEqual(
    sections.map((s) => s.items[0].bookKey),
    ['qtb:1', 'qtb:2', 'qtb:3', 'qtb:4', 'qtb:5-6'],
  );
  const first = sections[0].items[0];
  const progress = catalogProgress(
    sections,
    {
      [`qtb:1:${first.id}`]: dueRecord(NOW - 1),
      [`qtb:${first.id}`]: dueRecord(NOW - 1),
      'qtb:2:1': dueRecord(NOW + 1),
    },
    NOW,
  );
  assert.deepEqual(progress, { solved: 2, total: 170, due: 1 });
  assert.deepEqual(locateItem(sections, { itemBookKey: 'qtb:2', itemId: sections[1].items[3].id }), {
    sectionIndex: 1,
    itemIndex: 3,
  });
  assert.equal(locateItem(sections, { itemBookKey: 'qtb:1', itemId: 99999 }), null);
});

test('rows: one group lists its items alone; several groups start as headers and expand one by one', () => {
  const one = catalogSections('qtb:1', getBookIndex('qtb:1'), noOverlay, 'en', t);
  assert.equal(one.length, 1);
  assert.ok(catalogListRows(one, new Set()).every((r) => r.kind === 'item'));
  const many = catalogSections('vkr', getBookIndex('vkr'), noOverlay, 'en', t);
  const closed = catalogListRows(many, new Set());
  assert.deepEqual(
    closed.map((r) => r.kind),
    many.map(() => 'group'),
  );
  const open = catalogListRows(many, new Set([many[1].key]));
  assert.equal(open.length, many.length + many[1].items.length);
  assert.equal(open[2].kind, 'item');
});

test('rows keep their identity while chapters open and close, so drawn rows need not draw again', () => {
  const many = catalogSections(
    'sat-pha:sha-zhao-da-quan',
    getBookIndex('sat-pha:sha-zhao-da-quan'),
    noOverlay,
    'en',
    t,
  );
  const made = catalogSectionRows(many);
  const open = new Set<string>();
  let before = catalogListRows(many, open, made);
  // Every chapter opened one after the other, then the first closed again.
  const steps = [...many.map((s) => ['open', s.key] as const), ['close', many[0].key] as const];
  for (const [what, key] of steps) {
    if (what === 'open') open.add(key);
    else open.delete(key);
    const after = catalogListRows(many, open, made);
    const kept = new Set(before);
    const changed = after.filter((row) => !kept.has(row));
    // Only the toggled chapter's header and items are new to the list.
    const toggled = many.find((s) => s.key === key)!;
    assert.deepEqual(
      changed.map((r) => r.key),
      what === 'open' ? [`g:${key}`, ...toggled.items.map((i) => `i:${i.bookKey}:${i.id}`)] : [`g:${key}`],
    );
    before = after;
  }
  // Keys are unique over the whole opened book.
  const all = catalogListRows(many, new Set(many.map((s) => s.key)), made);
  assert.equal(all.length, many.length + many.reduce((n, s) => n + s.items.length, 0));
  assert.equal(new Set(all.map((r) => r.key)).size, all.length);
});

const item = (id: number) => ({ id, bookKey: 'x', displayIndex: id, title: String(id), available: true });
const section = (key: string, sectionId: string | undefined, ids: number[]): CatalogSection => ({
  key,
  label: key,
  title: key,
  sectionId,
  count: ids.length,
  unit: 'bai',
  items: ids.map(item),
});

test('tabs only when there are two or more and one holds several groups', () => {
  const cases: [string, CatalogSection[], string[]][] = [
    ['no section ids', [section('a', undefined, [1]), section('b', undefined, [2])], []],
    ['a single tab', [section('a', '1', [1]), section('b', '1', [2])], []],
    ['every tab one group', [section('a', '1', [1]), section('b', '2', [2])], []],
    ['one tab with two groups', [section('a', '1', [1]), section('b', '2', [2]), section('c', '2', [3])], ['1', '2']],
    ['first appearance order', [section('a', '2', [1]), section('b', '1', [2]), section('c', '2', [3])], ['2', '1']],
  ];
  for (const [name, sections, want] of cases) {
    assert.deepEqual(
      catalogTabs('x', sections, noOverlay, t).map((tab) => tab.id),
      want,
      name,
    );
  }
  const tabs = catalogTabs('x', cases[3][1], noOverlay, t);
  assert.equal(tabs[0].title, 'catalog.sectionPart{"section":"1"}');
  assert.equal(lastVisitTab(tabs, { itemBookKey: 'x', itemId: 3 }), 1);
  assert.equal(lastVisitTab(tabs, { itemBookKey: 'x', itemId: 42 }), 0);
  assert.equal(lastVisitTab(tabs, null), 0);
});

test('titles from the overlay, falling back to the index; unavailable items stay listed', () => {
  const index: BookIndex = {
    title: 'Book',
    totalItems: 3,
    items: [
      { id: 1, title: 'Bài 1', indexInGroup: 1 },
      { id: 2, title: 'Bài 2' },
      { id: 77, title: 'X' },
    ],
    groups: [{ key: 'c1', label: { kind: 'chapter', n: 1 }, title: 'Chương 1', itemIds: [1, 2, 77] } as CatalogGroup],
  };
  const overlay = (_book: string, key: string, fallback: string) =>
    key === 'item.2.title' ? 'Second' : key === 'chapter.c1.title' ? 'Chapter one' : fallback;
  const [s] = catalogSections('jian-yi-sheng-shi', index, overlay, 'en', t);
  assert.equal(s.title, 'Chapter one');
  assert.equal(s.label, 'library.chapter{"n":1}');
  assert.deepEqual(
    s.items.map((i) => [i.displayIndex, i.title]),
    [
      [1, s.items[0].title],
      [2, 'Second'],
      [3, s.items[2].title],
    ],
  );
  // id 77 of this book is the one it skips.
  assert.equal(s.items[2].available, false);
});

test('row layout: every row starts where the rows before it end, group headers and items at their own heights', () => {
  const many = catalogSections('vkr', getBookIndex('vkr'), noOverlay, 'en', t);
  const rows = catalogListRows(many, new Set([many[1].key]));
  const heights = { group: 100, item: 60 };
  const layout = catalogRowLayout(rows, heights);
  // Group 0, group 1, its items, then the other groups.
  const items = many[1].items.length;
  assert.deepEqual(layout.offsets.slice(0, 4), [0, 100, 200, 260]);
  assert.equal(layout.offsets[2 + items], 200 + items * 60);
  assert.equal(layout.total, many.length * 100 + items * 60);
  assert.deepEqual(catalogRowLayout([], heights), { offsets: [], lengths: [], total: 0 });
});
