import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { setBookDataClient, type BookDataClient } from './dataClientPort';
import { plainItem } from '../xiangqi/testkit/items';
import {
  getCachedXqipuItem,
  getXqipuBookSessions,
  getXqipuOpening,
  getXqipuOpenings,
  getXqipuSessionIndex,
  loadXqipuItem,
  parseXqipuRecordKey,
  xqipuAccessBookKey,
  xqipuAdjacentAvailable,
  xqipuAvailableItemOrder,
  xqipuAvailableItemOrderInGroup,
  xqipuCatalogHref,
  xqipuCatalogItemTitle,
  xqipuChapterCount,
  xqipuChapterItemIds,
  xqipuChapterKey,
  xqipuChapterOfId,
  xqipuIndexInGroup,
  xqipuItemAvailable,
  xqipuItemDisplay,
  xqipuItemHref,
  xqipuLoaderKey,
  xqipuRecordKey,
  xqipuSessionGroups,
  xqipuSessionsHref,
} from './xqipuData';

afterEach(() => setBookDataClient(null));

test('chapter arithmetic and paging', () => {
  const cases: [string, () => unknown, unknown][] = [
    ['count 460', () => xqipuChapterCount(460), 39],
    ['count 12', () => xqipuChapterCount(12), 1],
    ['count 0', () => xqipuChapterCount(0), 0],
    ['count 2.5', () => xqipuChapterCount(2.5), 0],
    ['chapter of 25', () => xqipuChapterOfId(25), 3],
    ['chapter of 24', () => xqipuChapterOfId(24), 2],
    ['chapter of 0', () => xqipuChapterOfId(0), 0],
    ['index of 25', () => xqipuIndexInGroup(25), 1],
    ['index of 24', () => xqipuIndexInGroup(24), 12],
    ['index of -3 unchanged', () => xqipuIndexInGroup(-3), -3],
    ['title of 25', () => xqipuCatalogItemTitle(25), 'Bài 1'],
    ['title of 24', () => xqipuCatalogItemTitle(24), 'Bài 12'],
    ['key 3', () => xqipuChapterKey(3), 'chuong-03'],
    ['key 39', () => xqipuChapterKey(39), 'chuong-39'],
    ['last chapter of 460', () => xqipuChapterItemIds(39, 460), [457, 458, 459, 460]],
    ['past the end', () => xqipuChapterItemIds(40, 460), []],
    ['chapter 0', () => xqipuChapterItemIds(0, 460), []],
    ['chapter 1.5', () => xqipuChapterItemIds(1.5, 460), []],
    [
      'groups of 13',
      () => xqipuSessionGroups(13).map((g) => [g.key, g.title, g.itemIds.length]),
      [
        ['chuong-01', 'Chương 1', 12],
        ['chuong-02', 'Chương 2', 1],
      ],
    ],
    ['groups of 0', () => xqipuSessionGroups(0), []],
  ];
  for (const [name, run, want] of cases) assert.deepEqual(run(), want, name);
});

test('keys and addresses', () => {
  const cases: [string, unknown, unknown][] = [
    ['parse', parseXqipuRecordKey('xqipu:liet-phao:5:12'), { bookSlug: 'liet-phao', session: 5, globalId: 12 }],
    ['three parts', parseXqipuRecordKey('xqipu:liet-phao:5'), null],
    ['wrong prefix', parseXqipuRecordKey('book:liet-phao:5:12'), null],
    ['empty slug', parseXqipuRecordKey('xqipu::5:12'), null],
    ['empty part reads as 0', parseXqipuRecordKey('xqipu:a::3'), { bookSlug: 'a', session: 0, globalId: 3 }],
    ['not a number', parseXqipuRecordKey('xqipu:a:x:3'), null],
    [
      'round trip',
      parseXqipuRecordKey(xqipuRecordKey('thuan-phao', 2, 40)),
      { bookSlug: 'thuan-phao', session: 2, globalId: 40 },
    ],
    ['loader key', xqipuLoaderKey('a', 1, 2), 'a:1:2'],
    ['access key', xqipuAccessBookKey('a', 1), 'xqipu:a:1'],
    ['sessions href', xqipuSessionsHref('qi-ma-ju'), '/xqipu/qi-ma-ju'],
    ['catalog href', xqipuCatalogHref('qi-ma-ju', 2), '/xqipu/qi-ma-ju/2'],
    ['item href', xqipuItemHref('qi-ma-ju', 2, 30), '/xqipu/qi-ma-ju/2/30'],
  ];
  for (const [name, got, want] of cases) assert.deepEqual(got, want, name);
});

test('nine openings and 130 sessions meet the published totals', () => {
  const table: [string, number, number, number][] = [
    ['fei-xiang-ju', 19, 10495, 878],
    ['qi-ma-ju', 5, 3000, 250],
    ['si-giac-phao', 3, 1550, 130],
    ['qua-cung-phao-ju', 5, 2782, 233],
    ['trung-phao-ju', 31, 13564, 1138],
    ['trung-phao-doi-binh-phong-ma', 26, 14945, 1247],
    ['thuan-phao', 8, 3751, 314],
    ['liet-phao', 11, 4215, 354],
    ['tien-nhan-chi-lo', 22, 11017, 921],
  ];
  const openings = getXqipuOpenings().openings;
  assert.deepEqual(
    openings.map((o) => [o.slug, o.sessionCount, o.totalGames, o.totalChapters]),
    table,
  );
  let games = 0;
  let chapters = 0;
  let sessions = 0;
  for (const [slug, count] of table) {
    const book = getXqipuBookSessions(slug)!;
    assert.equal(book.sessions.length, count);
    for (const s of book.sessions) {
      sessions++;
      const index = getXqipuSessionIndex(slug, s.session)!;
      assert.equal(index.totalItems, s.totalGames);
      assert.ok(index.totalItems <= 600, `${slug} ${s.session}`);
      assert.equal(s.totalChapters, Math.ceil(s.totalGames / 12));
      assert.equal(s.key, `s${String(s.session).padStart(2, '0')}`);
      games += index.totalItems;
      chapters += s.totalChapters;
    }
  }
  assert.equal(sessions, 130);
  assert.equal(games, 65319);
  assert.equal(chapters, 5465);
  assert.equal(getXqipuOpening('liet-phao')?.title, 'Liệt Pháo');
  assert.equal(getXqipuOpening('nope'), undefined);
});

test('the empty session of liet-phao', () => {
  const index = getXqipuSessionIndex('liet-phao', 5)!;
  assert.equal(index.totalItems, 0);
  assert.equal('dataVersion' in index, false);
  assert.equal(getXqipuBookSessions('liet-phao')!.sessions[4].totalChapters, 0);
  assert.deepEqual(xqipuAvailableItemOrder('liet-phao', 5), []);
  assert.equal(xqipuItemAvailable('liet-phao', 5, 1), false);
  assert.equal(typeof getXqipuSessionIndex('liet-phao', 4)!.dataVersion, 'number');
});

test('unknown openings and sessions give null and empty lists', () => {
  assert.equal(getXqipuBookSessions('nope'), null);
  assert.equal(getXqipuSessionIndex('qi-ma-ju', 6), null);
  assert.equal(getXqipuSessionIndex('qi-ma-ju', 0), null);
  assert.deepEqual(xqipuAvailableItemOrder('nope', 1), []);
  assert.deepEqual(xqipuAdjacentAvailable('qi-ma-ju', 1, 999), { prevId: null, nextId: null });
  assert.deepEqual(xqipuAdjacentAvailable('qi-ma-ju', 1, 12), { prevId: 11, nextId: 13 });
  assert.deepEqual(xqipuAvailableItemOrderInGroup('qi-ma-ju', 1, 25), [25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36]);
  assert.deepEqual(xqipuItemDisplay('qi-ma-ju', 1, 25), { itemTitle: 'Bài 1', bookTitle: 'Khởi Mã Cục – Tập 1' });
  assert.deepEqual(xqipuItemDisplay('qi-ma-ju', 1, 9999), { itemTitle: 'Bài 9999', bookTitle: 'Khởi Mã Cục – Tập 1' });
  assert.deepEqual(xqipuItemDisplay('nope', 1, 3), { itemTitle: 'Bài 3', bookTitle: 'nope' });
  // The record handed out is a copy: changing it leaves the next one intact.
  const a = getXqipuSessionIndex('qi-ma-ju', 1)!;
  a.totalItems = 1;
  assert.equal(getXqipuSessionIndex('qi-ma-ju', 1)!.totalItems, 600);
});

test('games load at the session version; 404 is null, other failures pass on', async () => {
  const calls: string[] = [];
  // The smallest sound game: the reader refuses records that are not.
  const game = plainItem(25);
  const client: BookDataClient = {
    itemEncPath: () => '',
    commentOverlayEncPath: () => '',
    xqipuEncPath: (s, n, id) => `xqipu/${s}/s${n}/bai-${id}`,
    async loadEncryptedCuc(path, version) {
      calls.push(`${path}?v=${version}`);
      if (path.endsWith('bai-25')) return game;
      if (path.endsWith('bai-26')) throw Object.assign(new Error('x 503'), { name: 'DataFetchError', status: 503 });
      throw Object.assign(new Error('x 404'), { name: 'DataFetchError', status: 404 });
    },
    peekEncryptedCuc: (path) => (path.endsWith('bai-25') ? game : undefined),
    loadEncryptedText: async () => '',
  };
  setBookDataClient(client);
  const v = getXqipuSessionIndex('qi-ma-ju', 1)!.dataVersion;
  assert.equal(await loadXqipuItem('qi-ma-ju', 1, 25), game);
  assert.equal(await loadXqipuItem('qi-ma-ju', 1, 27), null);
  await assert.rejects(loadXqipuItem('qi-ma-ju', 1, 26), { message: 'x 503' });
  assert.equal(await loadXqipuItem('qi-ma-ju', 1, 601), null, 'outside the session: no request');
  assert.deepEqual(calls, [
    `xqipu/qi-ma-ju/s1/bai-25?v=${v}`,
    `xqipu/qi-ma-ju/s1/bai-27?v=${v}`,
    `xqipu/qi-ma-ju/s1/bai-26?v=${v}`,
  ]);
  assert.equal(getCachedXqipuItem('qi-ma-ju', 1, 25), game);
  assert.equal(getCachedXqipuItem('qi-ma-ju', 1, 26), null);
});
