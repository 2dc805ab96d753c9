import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import type { BookDataClient } from './dataClientPort';
import { setBookDataClient } from './dataClientPort';
import { plainItem } from '../xiangqi/testkit/items';
import {
  adjacentItems,
  availableItemOrder,
  availableItemOrderInGroup,
  bookGuideHref,
  bookKeyFromPath,
  bookKeysForSeries,
  bookPathSegment,
  catalogBookKeyFromPath,
  catalogItem,
  getBookIndex,
  getCachedItem,
  hasItem,
  isBookKey,
  itemDisplayChapter,
  itemDisplayFallback,
  itemHref,
  listHref,
  loadItem,
  qtbBookKey,
  resolveItemLocation,
  satPhapBookKey,
  seriesHref,
  seriesKeyOf,
} from './bookRegistry';
import { bookTitleWithoutSuffix, parseQtbVolume, parseSatPhapBook, parseVkrIndex } from './bookIndexData';

class FakeFetchError extends Error {
  name = 'DataFetchError';
  constructor(
    message: string,
    public status?: number,
    public offline = status === undefined,
  ) {
    super(message);
  }
}

function fakeClient(files: Record<string, unknown>, calls: string[] = []): BookDataClient {
  return {
    itemEncPath: (k, id) => `${k}/${id}`,
    xqipuEncPath: (s, n, id) => `xqipu/${s}/${n}/${id}`,
    commentOverlayEncPath: (k, l) => `${k}/comments.${l}`,
    async loadEncryptedCuc(path, version) {
      calls.push(`${path}#${version}`);
      const f = files[path];
      if (f instanceof Error) throw f;
      if (f === undefined) throw new FakeFetchError('missing', 404);
      return f;
    },
    peekEncryptedCuc: (path) => (files[path] instanceof Error ? undefined : files[path]),
    loadEncryptedText: async () => '{}',
  };
}

afterEach(() => setBookDataClient(null));

test('edge cases of the registry', () => {
  const cases: [string, () => unknown, unknown][] = [
    ['adjacent vkr 20', () => adjacentItems('vkr', 20), { prevId: 19, nextId: 31 }],
    ['adjacent vkr 31', () => adjacentItems('vkr', 31), { prevId: 20, nextId: 21 }],
    ['adjacent vkr first', () => adjacentItems('vkr', 1), { prevId: null, nextId: 2 }],
    ['adjacent vkr last', () => adjacentItems('vkr', 30), { prevId: 29, nextId: null }],
    ['adjacent outside the order', () => adjacentItems('vkr', 99), { prevId: null, nextId: null }],
    ['adjacent unknown key', () => adjacentItems('nope', 1), { prevId: null, nextId: null }],
    ['hasItem qtb series', () => hasItem('qtb', 1), false],
    ['hasItem qtb:5-6 119', () => hasItem('qtb:5-6', 119), true],
    ['hasItem qtb:5-6 120', () => hasItem('qtb:5-6', 120), false],
    ['hasItem skipped id', () => hasItem('jian-yi-sheng-shi', 77), false],
    ['hasItem past the skip', () => hasItem('jian-yi-sheng-shi', 115), true],
    ['hasItem can-ju-3 skipped', () => hasItem('shi-yong-can-ju-3', 313), false],
    ['hasItem unknown key', () => hasItem('nope', 1), false],
    ['itemHref solve', () => itemHref('sat-pha:qi-zi-gong-sha', 12, true), '/book/sat-pha-qi-zi-gong-sha/12/solve'],
    ['itemHref read', () => itemHref('qtb:5-6', 3), '/book/qtb-5-6/3'],
    ['listHref', () => listHref('vkr'), '/book/vkr'],
    ['guide href', () => bookGuideHref('sat-pha:sha-zhao-da-quan'), '/book/sat-pha-sha-zhao-da-quan/guide'],
    ['no guide', () => bookGuideHref('vkr'), null],
    ['series href qtb', () => seriesHref('qtb'), '/book/qtb'],
    ['series href vkr', () => seriesHref('vkr'), '/book/vkr'],
    ['series href other', () => seriesHref('sat-pha'), '/'],
    ['location shi-qing-ya-qu series', () => resolveItemLocation('shi-qing-ya-qu', 1)?.seriesTitle, 'Sát pháp'],
    ['location qtb volume has no chapter', () => 'chapterTitle' in resolveItemLocation('qtb:3', 2)!, false],
    ['location unknown id', () => resolveItemLocation('vkr', 99), null],
    ['title drops the Chinese', () => getBookIndex('xiang-qi-bing-fa-ping-feng-ma').title, 'Binh pháp: Bình phong mã'],
    ['qtb:5-6 numbered by id', () => itemDisplayFallback('qtb:5-6', 7), { unitKey: 'cuc', index: 7 }],
    ['vkr numbered in chapter', () => itemDisplayFallback('vkr', 31), { unitKey: 'cuc', index: 5 }],
    ['bai unit', () => itemDisplayFallback('shi-qing-ya-qu', 2).unitKey, 'bai'],
    ['isBookKey qtb', () => isBookKey('qtb'), true],
    ['isBookKey qtb:5', () => isBookKey('qtb:5'), false],
    ['series of slug book', () => seriesKeyOf('zhong-ju-miao-shou-300'), 'sat-pha'],
    ['series of volume', () => seriesKeyOf('qtb:2'), 'qtb'],
    ['keys of series qtb', () => bookKeysForSeries('qtb'), ['qtb:1', 'qtb:2', 'qtb:3', 'qtb:4', 'qtb:5-6']],
    ['keys of series vkr', () => bookKeysForSeries('vkr'), ['vkr']],
    ['keys of series sat-pha', () => bookKeysForSeries('sat-pha').length, 3],
    [
      'series index finds the first volume',
      () => catalogItem(getBookIndex('qtb'), 1)?.title,
      getBookIndex('qtb:1').items[0].title,
    ],
    ['group order of a chapter', () => availableItemOrderInGroup('vkr', 31), [17, 18, 19, 20, 31]],
    ['group order unknown id', () => availableItemOrderInGroup('vkr', 99), []],
    ['order of the series', () => availableItemOrder('qtb'), []],
    ['chapter of vkr 31', () => itemDisplayChapter('vkr', 31), { groupKey: '4', title: 'Chương 4' }],
    ['no chapter for a volume', () => itemDisplayChapter('qtb:1', 1), null],
  ];
  for (const [name, run, want] of cases) assert.deepEqual(run(), want, name);
});

test('failures keep their texts', () => {
  assert.throws(() => getBookIndex('qtb:9'), { message: 'Unknown book: qtb:9' });
  assert.throws(() => resolveItemLocation('nope', 1), { message: 'Unknown book: nope' });
  assert.throws(() => qtbBookKey(7), { message: 'QTB quyển 7 chưa có trong registry' });
  assert.throws(() => satPhapBookKey('x'), { message: 'Sát pháp "x" chưa có trong registry' });
});

test('bookKeyFromPath and bookPathSegment', () => {
  const cases: [string, string | null][] = [
    ['vkr', 'vkr'],
    ['qtb-1', 'qtb:1'],
    ['qtb-2', 'qtb:2'],
    ['qtb-5-6', 'qtb:5-6'],
    ['qtb-05', null],
    ['qtb-7', null],
    ['qtb-', null],
    ['qtb-x', null],
    ['qtb-1.0', 'qtb:1'],
    ['qtb', null],
    ['sat-pha-lien-tuong-sat', 'sat-pha:lien-tuong-sat'],
    ['sat-pha-unknown', null],
    ['sat-pha-', null],
    ['shi-qing-ya-qu', 'shi-qing-ya-qu'],
    ['xqipu', null],
    ['', null],
  ];
  for (const [segment, want] of cases) assert.equal(bookKeyFromPath(segment), want, segment);
  assert.equal(catalogBookKeyFromPath('qtb'), 'qtb');
  assert.equal(catalogBookKeyFromPath('qtb-5-6'), 'qtb:5-6');
  // Every key survives the round trip through its address.
  for (const key of ['vkr', 'qtb:1', 'qtb:5-6', 'sat-pha:sha-zhao-da-quan', 'bu-ju-ding-shi']) {
    assert.equal(bookKeyFromPath(bookPathSegment(key)), key);
  }
});

test('reading order follows chapters, not ids', () => {
  const order = availableItemOrder('vkr');
  assert.deepEqual(order.slice(15, 22), [16, 17, 18, 19, 20, 31, 21]);
  assert.equal(order.length, 31);
  // Skipped id: the neighbours step over it.
  assert.deepEqual(adjacentItems('jian-yi-sheng-shi', 76), { prevId: 75, nextId: 78 });
});

test('loadItem: unavailable ids and 404 give null, other failures pass on', async () => {
  const calls: string[] = [];
  // The smallest sound item: the reader refuses records that are not.
  const item = plainItem(5);
  setBookDataClient(
    fakeClient(
      { 'vkr/5': item, 'vkr/6': new FakeFetchError('offline'), 'vkr/7': new Error('Invalid encrypted payload magic') },
      calls,
    ),
  );
  assert.equal(await loadItem('vkr', 5), item);
  assert.equal(await loadItem('vkr', 8), null, '404');
  await assert.rejects(loadItem('vkr', 6), { message: 'offline' });
  await assert.rejects(loadItem('vkr', 7), { message: 'Invalid encrypted payload magic' });
  assert.equal(await loadItem('jian-yi-sheng-shi', 77), null);
  assert.equal(await loadItem('qtb', 1), null);
  // Versions: each item at its book's data version; no request for unavailable ids.
  assert.deepEqual(calls, ['vkr/5#3', 'vkr/8#3', 'vkr/6#3', 'vkr/7#3']);
  assert.equal(getCachedItem('vkr', 5), item);
  assert.equal(getCachedItem('vkr', 9), null);
  assert.equal(getCachedItem('vkr', 99), null);
});

test('the three data shapes normalise as the rest of the page reads them', () => {
  const vkr = parseVkrIndex({
    author: 'A',
    source: 'S',
    totalCuc: 2,
    chapters: [{ chapter: 1, title: 'Một', subtitle: 'sub', cuc: [2, 1] }],
    cuc: [
      { id: 1, cucInChapter: 2, title: 'x' },
      { id: 2, cucInChapter: 1, title: 'y' },
    ],
    dataVersion: 3,
  });
  assert.deepEqual(vkr.groups, [
    { key: '1', label: { kind: 'chapter', n: 1 }, title: 'Một', subtitle: 'sub', itemIds: [2, 1] },
  ]);
  assert.equal(vkr.author, 'A');
  assert.equal(vkr.commentVersion, undefined);

  const vol = parseQtbVolume(
    { volumeTitle: 'Q', description: 'D', handicap: 'H', cuc: [{ id: 1, title: 'a', cucInVolume: 1 }], dataVersion: 2 },
    3,
  );
  assert.deepEqual(vol.groups[0], {
    key: '3',
    label: { kind: 'volume', n: 3 },
    title: 'Q',
    description: 'D',
    handicap: 'H',
    itemIds: [1],
  });
  assert.deepEqual(parseQtbVolume({ volumeTitle: 'Q', cuc: [] }, '5-6').groups[0].label, {
    kind: 'volumeRange',
    start: 5,
    end: 6,
  });

  const book = parseSatPhapBook({
    book: '  Tên sách (象棋) ',
    bookZh: '象棋',
    totalBai: 1,
    chapters: [{ chapter: 1, title: 'C', bai: [1], section: 's', sectionTitle: 'S', categoryZh: '类' }],
    bai: [{ id: 1, title: 'b' }],
    ttsVersion: 4,
  });
  assert.equal(book.title, 'Tên sách');
  assert.equal(book.items[0].indexInGroup, 1, 'no place in chapter: numbered by id');
  assert.deepEqual(book.groups[0], {
    key: '1',
    label: { kind: 'chapter', n: 1 },
    title: 'C',
    section: 's',
    sectionTitle: 'S',
    itemIds: [1],
  });
  assert.equal(book.ttsVersion, 4);
});

test('a book title loses its trailing Chinese title, parentheses inside it included', () => {
  const cases: [string, string][] = [
    ['Tên (象棋)', 'Tên'],
    ['Thực dụng tàn cục – Tập 1 (实用残局（一）)', 'Thực dụng tàn cục – Tập 1'],
    ['Tên （象棋）', 'Tên'],
    ['Không có', 'Không có'],
    ['(只有中文)', '(只有中文)'],
    ['Mở (một) giữa', 'Mở (một) giữa'],
  ];
  for (const [book, want] of cases) assert.equal(bookTitleWithoutSuffix(book), want, book);
  assert.equal(getBookIndex('shi-yong-can-ju-1').title, 'Thực dụng tàn cục – Tập 1');
});
