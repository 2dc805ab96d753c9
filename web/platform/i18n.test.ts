import test from 'node:test';
import assert from 'node:assert/strict';
import i18n, { FALLBACK_DELAY_MS, applyLocale, hasDictionary, loadDictionary, shownLocale } from './i18n';
import type { LocaleCode } from './locale';
import zh from '../../assets/i18n/zh.json';
import zhHant from '../../assets/i18n/zh-Hant.json';

const switches: string[] = [];
i18n.on('languageChanged', (code: string) => switches.push(code));

// Lets pending dictionary loads and the switches after them run.
async function settle(...codes: LocaleCode[]) {
  await Promise.all(codes.map((c) => loadDictionary(c)));
  await new Promise((r) => setImmediate(r));
}

test('no dictionary is in before it is asked for, and the page is not shown in a language without one', () => {
  // Loading the instance starts fetching the system language only.
  assert.equal(hasDictionary('zh'), false);
  assert.equal(hasDictionary('zh-Hant'), false);
  assert.equal(shownLocale(), null);
});

test('a switch loads the dictionary first; overlapping switches end in the last one asked for', async () => {
  const start = i18n.language;
  applyLocale('zh');
  applyLocale('zh-Hant');
  // still in the language the page started in until the dictionary is in
  assert.equal(i18n.language, start);
  await settle('zh', 'zh-Hant');
  assert.equal(i18n.language, 'zh-Hant');
  assert.equal(shownLocale(), 'zh-Hant');
  assert.ok(!switches.includes('zh'), `switched through zh: ${switches.join(', ')}`);
  assert.equal(i18n.t('tabs.home'), zhHant.ui.tabs.home);
  assert.equal(i18n.t('tabs.home', { lng: 'zh' }), zh.ui.tabs.home);
  // Vietnamese, the fallback for missing keys, follows in the background once the first screen is up
  await new Promise((r) => setTimeout(r, FALLBACK_DELAY_MS + 200));
  await settle('vi');
  assert.ok(hasDictionary('vi'));
});

test('switching to a language already loaded is immediate', async () => {
  await settle('en');
  switches.length = 0;
  applyLocale('en');
  assert.equal(i18n.language, 'en');
  assert.deepEqual(switches, ['en']);
});
