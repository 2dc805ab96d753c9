import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { BOOK_GUIDES, BOOK_GUIDE_SLIDE_KEYS, bookGuideI18nKey, getBookGuide, hasBookGuide } from './bookGuides';
import { BOOK_KEYS } from './bookRegistry';
import {
  getLibrary,
  getLibraryEntry,
  getLibrarySections,
  isKhaiCuocBook,
  isTrungCuocBook,
  libraryEntryChips,
  libraryEntryHref,
  supportsCommentTts,
} from './libraryCatalog';

test('catalogue edge cases', () => {
  const cases: [string, () => unknown, unknown][] = [
    [
      'chips of series:qtb',
      () => libraryEntryChips(getLibraryEntry('series:qtb')!),
      [
        { kind: 'openingCuc', count: 51 },
        { kind: 'volumes', count: 5 },
      ],
    ],
    [
      'chips of vkr',
      () => libraryEntryChips(getLibraryEntry('vkr')!),
      [
        { kind: 'items', count: 31, itemUnit: 'cuc' },
        { kind: 'chapters', count: 6 },
      ],
    ],
    [
      'chips of zhong-ju',
      () => libraryEntryChips(getLibraryEntry('zhong-ju-miao-shou-300')!),
      [{ kind: 'items', count: 299, itemUnit: 'bai' }],
    ],
    [
      'series without chips',
      () => libraryEntryChips({ ...getLibraryEntry('series:qtb')!, chips: undefined }),
      [{ kind: 'volumes', count: 5 }],
    ],
    ['tts fan-gong-ma', () => supportsCommentTts('fan-gong-ma-zhuan-ji'), true],
    ['tts wu-guan-jun', () => supportsCommentTts('wu-guan-jun-zhong-ju'), true],
    ['tts vkr', () => supportsCommentTts('vkr'), false],
    ['tts shi-qing-ya-qu', () => supportsCommentTts('shi-qing-ya-qu'), false],
    ['tts unknown', () => supportsCommentTts('nope'), false],
    ['khai-cuoc outside every section', () => isKhaiCuocBook('bu-ju-ding-shi'), true],
    ['khai-cuoc of a volume', () => isKhaiCuocBook('qtb:1'), false],
    ['khai-cuoc unknown', () => isKhaiCuocBook('nope'), false],
    ['trung-cuoc', () => isTrungCuocBook('wu-guan-jun-zhong-ju'), true],
    ['guide starts at 9', () => getBookGuide('sat-pha:sha-zhao-da-quan')?.startItemId, 9],
    ['no guide for vkr', () => getBookGuide('vkr'), null],
    ['guide key', () => bookGuideI18nKey('sat-pha:lien-tuong-sat'), 'sat-pha__lien-tuong-sat'],
    ['series href', () => libraryEntryHref(getLibraryEntry('series:qtb')!), '/book/qtb'],
    ['book href', () => libraryEntryHref(getLibraryEntry('sat-pha:qi-zi-gong-sha')!), '/book/sat-pha-qi-zi-gong-sha'],
    ['vkr title', () => getLibraryEntry('vkr')?.title, 'Vel Ka Ro'],
  ];
  for (const [name, run, want] of cases) assert.deepEqual(run(), want, name);
});

test('sections list 20 entries; eight opening books stay outside every section', () => {
  const listed = getLibrarySections().flatMap((s) => s.entryKeys);
  assert.deepEqual(
    getLibrarySections().map((s) => s.id),
    ['sat-pha', 'tan-cuoc', 'trung-cuoc', 'khai-cuoc', 'co-pho'],
  );
  const outside = getLibrary()
    .entries.filter((e) => !listed.includes(e.key))
    .map((e) => e.key);
  assert.deepEqual(outside, [
    'bu-ju-xian-jing',
    'bu-ju-ding-shi',
    'bu-ju-pian-zhao',
    'bu-ju-yi-xing',
    'ma-pao-zheng-xiong',
    'lie-pao-zong-heng-tan',
    'xian-dai-shun-pao-xin-bian',
    'lie-shou-pao-bu-ju',
  ]);
  // Still books with their own entry and screen.
  for (const key of outside) {
    assert.ok((BOOK_KEYS as readonly string[]).includes(key));
    assert.equal(getLibraryEntry(key)?.section, 'khai-cuoc');
  }
  for (const key of listed) assert.ok(getLibraryEntry(key), key);
});

test('every guide has six slides and its texts in all four dictionaries', () => {
  assert.equal(BOOK_GUIDES.length, 10);
  const dicts = ['vi', 'en', 'zh', 'zh-Hant'].map((l) =>
    JSON.parse(readFileSync(join(__dirname, '../../assets/i18n', `${l}.json`), 'utf8')),
  );
  for (const g of BOOK_GUIDES) {
    assert.ok(hasBookGuide(g.bookKey));
    assert.deepEqual(
      g.slides.map((s) => s.key),
      [...BOOK_GUIDE_SLIDE_KEYS],
    );
    assert.deepEqual(
      [g.slides[0].icon, g.slides[1].icon, g.slides[4].icon, g.slides[5].icon],
      ['book-outline', 'bulb-outline', 'map-outline', 'shield-checkmark-outline'],
    );
    for (const d of dicts) {
      const book = d.ui.bookGuide.books[bookGuideI18nKey(g.bookKey)];
      assert.ok(book?.title, `${g.bookKey} title`);
      for (const s of BOOK_GUIDE_SLIDE_KEYS)
        assert.ok(book.slides[s].title && book.slides[s].body, `${g.bookKey} ${s}`);
    }
  }
});
