import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { BOOK_KEYS, getBookIndex } from './bookRegistry';
import {
  catalogItemFallbackTitle,
  catalogText,
  loadCatalogOverlay,
  loadCatalogOverlayModule,
  loadCatalogOverlays,
  loadLibraryOverlay,
  loadXqipuSessionOverlay,
  libraryEntryDescription,
  secondaryChineseSubtitle,
  setOverlayPieces,
  xqipuSessionTitle,
} from './catalogOverlays';
import { localizeGameSourceLabel, localizeItemLocation } from './itemLocationLabels';
import { getLibrary } from './libraryCatalog';
import { getXqipuOpenings } from './xqipuData';

afterEach(() => setOverlayPieces(null));

const translate = (key: string) => ({ 'library.unitCuc': 'Deal', 'library.unitBai': 'Problem' })[key] ?? key;

test('catalogue overlays load once per book and locale; nothing for Vietnamese', async () => {
  const loads: string[] = [];
  let failNext = true;
  setOverlayPieces({
    catalog: {
      'qtb:3:en': async () => (loads.push('qtb:3:en'), { default: { 'book.title': 'Volume 3' } }),
      'vkr:en': async () => {
        loads.push('vkr:en');
        if (failNext) {
          failNext = false;
          throw new Error('chunk failed');
        }
        return { 'book.title': 'Vel Ka Ro' };
      },
      'vkr:zh': async () => (loads.push('vkr:zh'), { default: ['not', 'an', 'object'] }),
    },
  });
  assert.deepEqual(await loadCatalogOverlay('qtb:3', 'vi'), {});
  assert.deepEqual(loads, []);
  assert.deepEqual(await loadCatalogOverlay('qtb:3', 'en'), { 'book.title': 'Volume 3' });
  await loadCatalogOverlay('qtb:3', 'en');
  assert.deepEqual(loads, ['qtb:3:en'], 'cached');

  assert.deepEqual(await loadCatalogOverlay('vkr', 'en'), {}, 'a failed load is empty');
  assert.deepEqual(await loadCatalogOverlay('vkr', 'en'), { 'book.title': 'Vel Ka Ro' }, 'and tried again');
  assert.deepEqual(await loadCatalogOverlay('vkr', 'zh'), {}, 'not an object');
  assert.deepEqual(await loadCatalogOverlay('shi-qing-ya-qu', 'en'), {}, 'no piece');
  assert.equal(loadCatalogOverlayModule('shi-qing-ya-qu', 'en'), undefined);
  assert.deepEqual((await loadCatalogOverlays(['vkr', 'qtb:3'], 'vi')).size, 0);
  assert.deepEqual([...(await loadCatalogOverlays(['vkr', 'qtb:3'], 'en')).keys()], ['vkr', 'qtb:3']);
});

test('library and session overlays hold the latest locale only', async () => {
  const loads: string[] = [];
  setOverlayPieces({
    library: {
      en: async () => (loads.push('en'), { default: { 'entry.vkr.title': 'VKR' } }),
      zh: async () => (loads.push('zh'), { default: { 'entry.vkr.title': '维' } }),
    },
  });
  assert.deepEqual(await loadLibraryOverlay('vi'), {});
  await loadLibraryOverlay('en');
  await loadLibraryOverlay('en');
  await loadLibraryOverlay('zh');
  await loadLibraryOverlay('en');
  assert.deepEqual(loads, ['en', 'zh', 'en']);
  assert.deepEqual(await loadLibraryOverlay('zh-Hant'), {}, 'no piece');
  assert.equal(libraryEntryDescription({}, 'vkr', ''), undefined);
  assert.equal(libraryEntryDescription({ 'entry.vkr.description': 'd' }, 'vkr', 'x'), 'd');
});

test('the generated overlays translate every book, entry, section and session', async () => {
  for (const locale of ['en', 'zh', 'zh-Hant']) {
    for (const key of [...BOOK_KEYS, 'qtb']) {
      const overlay = await loadCatalogOverlay(key, locale);
      assert.ok(overlay['book.title'], `${key} ${locale}`);
      const index = getBookIndex(key);
      for (const g of index.groups) assert.ok(overlay[`chapter.${g.key}.title`], `${key} ${g.key} ${locale}`);
      if (key !== 'qtb')
        for (const item of index.items) assert.ok(overlay[`item.${item.id}.title`], `${key} ${item.id}`);
    }
    const library = await loadLibraryOverlay(locale);
    assert.equal(Object.keys(library).length, 61);
    for (const e of getLibrary().entries)
      assert.ok(library[`entry.${e.key}.title`] && library[`entry.${e.key}.description`], e.key);
    const sessions = await loadXqipuSessionOverlay(locale);
    assert.equal(Object.keys(sessions).length, 130);
    for (const o of getXqipuOpenings().openings) assert.notEqual(xqipuSessionTitle(sessions, o.slug, 1, ''), '');
  }
  // One the library publishes carries its own title; one without a title of its own yet is
  // numbered within its chapter.
  const en = await loadCatalogOverlay('sat-pha:sha-zhao-da-quan', 'en');
  assert.equal(en['item.9.title'], 'Sample: Horse and chariot: mate in 2');
  const classical = await loadCatalogOverlay('shi-qing-ya-qu', 'en');
  for (const g of getBookIndex('shi-qing-ya-qu').groups)
    g.itemIds.forEach((id, i) => {
      const numbered = /^Problem (\d+)$/.exec(classical[`item.${id}.title`] ?? '');
      if (numbered) assert.equal(Number(numbered[1]), i + 1, `item ${id}`);
    });
  const zh = await loadCatalogOverlay('vkr', 'zh');
  assert.equal(zh['chapter.4.title'], '第 4 章');
  assert.equal(zh['item.31.title'], '第 5 局');
});

test('text helpers', () => {
  const cases: [string, unknown, unknown][] = [
    ['overlay text', catalogText({ a: 'A' }, 'a', 'f'), 'A'],
    ['empty overlay text', catalogText({ a: '' }, 'a', 'f'), 'f'],
    ['no overlay', catalogText(null, 'a', 'f'), 'f'],
    [
      'zh numbered title',
      catalogItemFallbackTitle({ id: 1, title: 'Bài 1', titleZh: '第12局 双车错' }, 'zh', 'F'),
      '双车错',
    ],
    [
      'zh-Hant Chinese title',
      catalogItemFallbackTitle({ id: 1, title: 'Bài 1', titleZh: '雙車錯' }, 'zh-Hant', 'F'),
      '雙車錯',
    ],
    [
      'zh title without ideographs',
      catalogItemFallbackTitle({ id: 1, title: 'Bài 1', titleZh: 'abc' }, 'zh', 'F'),
      'Bài 1',
    ],
    [
      'en uses the Vietnamese title',
      catalogItemFallbackTitle({ id: 1, title: 'Bài 1', titleZh: '雙車錯' }, 'en', 'F'),
      'Bài 1',
    ],
    ['no title', catalogItemFallbackTitle({ id: 1, title: '' }, 'en', 'F'), 'F'],
    ['second line in en', secondaryChineseSubtitle('en', '橘中秘'), '橘中秘'],
    ['no second line in zh', secondaryChineseSubtitle('zh', '橘中秘'), undefined],
  ];
  for (const [name, got, want] of cases) assert.deepEqual(got, want, name);
});

test('localised item locations and game source labels', async () => {
  const catalog = await loadCatalogOverlay('vkr', 'en');
  const library = await loadLibraryOverlay('en');
  assert.deepEqual(localizeItemLocation('vkr', 31, catalog, library, 'en', translate), {
    bookKey: 'vkr',
    itemId: 31,
    itemTitle: 'Deal 5',
    bookTitle: 'Vel Ka Ro',
    seriesTitle: 'Vel Ka Ro',
    chapterTitle: 'Chapter 4',
  });
  // Without overlays: the built-in texts, item titled by the index.
  assert.equal(localizeItemLocation('vkr', 31, {}, {}, 'en', translate)?.chapterTitle, 'Chương 4');
  assert.equal(localizeItemLocation('vkr', 99, catalog, library, 'en', translate), null);

  const slug = await loadCatalogOverlay('shi-qing-ya-qu', 'en');
  const location = localizeItemLocation('shi-qing-ya-qu', 2, slug, library, 'en', translate)!;
  assert.equal(location.seriesTitle, 'Mating patterns', 'series sat-pha: the section title');
  const qtb = localizeItemLocation('qtb:3', 1, await loadCatalogOverlay('qtb:3', 'en'), library, 'en', translate)!;
  assert.equal(qtb.seriesTitle, 'Secrets Inside the Orange');
  assert.equal(qtb.chapterTitle, undefined);

  const stored = {
    bookKey: 'vkr',
    itemId: 31,
    itemTitle: 'Cục 5',
    bookTitle: 'Vel Ka Ro',
    seriesTitle: 'Vel Ka Ro',
    chapterTitle: 'Chương 4',
  };
  assert.equal(
    localizeGameSourceLabel(stored, new Map([['vkr', catalog]]), library, 'en', translate),
    'Vel Ka Ro · Chapter 4 · Deal 5',
  );
  assert.equal(
    localizeGameSourceLabel(stored, { vkr: catalog }, library, 'en', translate),
    'Vel Ka Ro · Chapter 4 · Deal 5',
  );
  // A key that is no longer a book keeps its stored label.
  const gone = { ...stored, bookKey: 'old-book' };
  assert.equal(localizeGameSourceLabel(gone, new Map(), library, 'en', translate), 'Vel Ka Ro · Chương 4 · Cục 5');
  // An item the index no longer has keeps its stored label too.
  assert.equal(
    localizeGameSourceLabel({ ...stored, itemId: 99 }, new Map(), library, 'en', translate),
    'Vel Ka Ro · Chương 4 · Cục 5',
  );
});
