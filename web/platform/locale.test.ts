import test from 'node:test';
import assert from 'node:assert/strict';
import {
  formatCatalogGroupLabel,
  formatItemTitle,
  formatLibraryChipLabel,
  formatNotationForLocale,
  formatSectionIncludes,
  localeFromLanguageTag,
  type LocaleCode,
} from './locale';
import { migrateLocaleState } from './localeStore';
import i18n, { loadDictionary } from './i18n';

test('system language detection', () => {
  const cases: [string, LocaleCode][] = [
    ['en-GB', 'en'],
    ['en', 'en'],
    ['vi-VN', 'vi'],
    ['zh-TW', 'zh-Hant'],
    ['zh-HK', 'zh-Hant'],
    ['zh-MO', 'zh-Hant'],
    ['zh-Hant-CN', 'zh-Hant'],
    ['zh-Hant', 'zh-Hant'],
    ['zh-CN', 'zh'],
    ['zh-Hans-HK', 'zh-Hant'],
    ['zh', 'zh'],
    ['fr-FR', 'vi'],
    ['not a tag', 'vi'],
  ];
  for (const [tag, expected] of cases) assert.equal(localeFromLanguageTag(tag), expected, tag);
});

test('locale record migrations', () => {
  const cases: [unknown, number, ReturnType<typeof migrateLocaleState>][] = [
    // bare older value, wrapped as version 0
    [{ preference: 'en' }, 0, { preference: 'en', hasChosenLocale: true, hasSeenAppIntro: true }],
    [undefined, 0, { preference: 'system', hasChosenLocale: true, hasSeenAppIntro: true }],
    [
      { preference: 'en', hasChosenLocale: true },
      1,
      { preference: 'en', hasChosenLocale: true, hasSeenAppIntro: true },
    ],
    [{ preference: 'vi' }, 1, { preference: 'vi', hasChosenLocale: false, hasSeenAppIntro: false }],
    [
      { preference: 'klingon', hasChosenLocale: true, hasSeenAppIntro: false },
      3,
      { preference: 'system', hasChosenLocale: true, hasSeenAppIntro: false },
    ],
  ];
  for (const [stored, version, expected] of cases) assert.deepEqual(migrateLocaleState(stored, version), expected);
});

test('notation per language', () => {
  const cases: [string, LocaleCode, string][] = [
    ['P2.5', 'en', 'C2.5'],
    ['Tg5.1', 'zh', '帅5.1'],
    ['Tg5.1', 'zh-Hant', '帥5.1'],
    ['T3.5', 'en', 'E3.5'],
    ['tX.1', 'en', 'tR.1'],
    ['hM2.3', 'zh-Hant', 'h馬2.3'],
    ['P2.5 (T)', 'en', 'C2.5(T)'],
    ['X1/2(S) (T)', 'en', 'R1/2(S)(T)'],
    ['M2.3', 'vi', 'M2.3'],
    ['', 'en', ''],
    [' 1-2 ', 'en', ' 1-2 '],
    ['C3.1', 'zh', '兵3.1'],
  ];
  for (const [move, code, expected] of cases)
    assert.equal(formatNotationForLocale(move, code), expected, `${move} ${code}`);
});

test('catalogue labels', async () => {
  await loadDictionary('en');
  await i18n.changeLanguage('en');
  const t = i18n.t.bind(i18n) as (k: string, v?: Record<string, unknown>) => string;
  const labelT = (key: string, values?: Record<string, unknown>) => `${key}${values ? JSON.stringify(values) : ''}`;
  assert.equal(formatItemTitle('cuc', 12, labelT), 'library.unitCuc 12');
  assert.equal(formatItemTitle('bai', 3, labelT), 'library.unitBai 3');
  assert.equal(
    formatSectionIncludes(3, 'bai', labelT),
    'catalog.sectionIncludes{"count":3,"unit":"library.unitBaiLower"}',
  );
  assert.equal(formatCatalogGroupLabel({ kind: 'chapter', n: 2 }, labelT), 'library.chapter{"n":2}');
  assert.equal(
    formatCatalogGroupLabel({ kind: 'volumeRange', start: 1, end: 3 }, labelT),
    'library.volumeRange{"start":1,"end":3}',
  );
  assert.equal(formatCatalogGroupLabel({ kind: 'other', n: 4 }, labelT), 'library.volume{"n":4}');
  const chips: [Parameters<typeof formatLibraryChipLabel>[0], string][] = [
    [{ kind: 'items', count: 5, label: 'Own' }, 'Own'],
    [{ kind: 'items', count: 5, unit: 'bai' }, 'library.itemsBai{"count":5}'],
    [{ kind: 'items', count: 5, unit: 'cuc' }, 'library.itemsCuc{"count":5}'],
    [{ kind: 'volumes', count: 2 }, 'library.volumes{"count":2}'],
    [{ kind: 'chapters', count: 2 }, 'library.chapters{"count":2}'],
    [{ kind: 'openingCuc', count: 2 }, 'library.openingCuc{"count":2}'],
    [{ kind: 'mystery' }, ''],
  ];
  for (const [chip, expected] of chips) assert.equal(formatLibraryChipLabel(chip, labelT), expected);
  // interpolated values are inserted as they are
  assert.equal(t('forceUpdate.currentVersion', { version: '<1.0 & co>' }), 'Current version: <1.0 & co>');
  // a key nobody has shows itself
  assert.equal(t('nowhere.toBeFound'), 'nowhere.toBeFound');
});
