import test from 'node:test';
import assert from 'node:assert/strict';
import {
  legalLocaleFromLanguage,
  licensesUrl,
  normalizeMessengerMeUrl,
  privacyPolicyUrl,
  termsOfUseUrl,
} from './links';
import { SITE_URL } from './endpoints';

test('messenger address normalisation', () => {
  const cases: [string, string][] = [
    ['', ''],
    ['m.me/corvessa', 'https://m.me/corvessa'],
    ['https://www.facebook.com/messages/t/12345?ref=app', 'https://m.me/12345?ref=app'],
    ['https://facebook.com/corvessa.page', 'https://m.me/corvessa.page'],
    ['https://m.facebook.com/messages/t/abc', 'https://m.me/abc'],
    ['https://www.messenger.com/t/9876', 'https://m.me/9876'],
    ['https://messenger.com/other/9876', 'https://messenger.com/other/9876'],
    ['https://facebook.com/messages', 'https://facebook.com/messages'],
    ['https://example.org/support', 'https://example.org/support'],
    ['  HTTPS://M.ME/Shop%20Name  ', 'https://m.me/Shop%20Name'],
    // a broken escape neither crashes nor turns into a link of its own making
    ['https://m.me/%E0%A4%A', 'https://m.me/%E0%A4%A'],
    ['https://[broken', 'https://[broken'],
  ];
  for (const [input, expected] of cases) assert.equal(normalizeMessengerMeUrl(input), expected, input);
});

test('legal pages by language', () => {
  assert.equal(legalLocaleFromLanguage('vi-VN'), 'vi');
  assert.equal(legalLocaleFromLanguage('zh-Hant'), 'en');
  assert.equal(privacyPolicyUrl('vi'), `${SITE_URL}/privacy-policy`);
  assert.equal(termsOfUseUrl('en'), `${SITE_URL}/en/terms-of-use`);
  assert.equal(licensesUrl(), `${SITE_URL}/en/licenses`);
});
