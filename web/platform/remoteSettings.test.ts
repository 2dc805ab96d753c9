import test from 'node:test';
import assert from 'node:assert/strict';
import {
  REMOTE_CONFIG_DEFAULTS,
  compareVersions,
  isVersionBelow,
  readDataCdnBaseUrl,
  readStartupResult,
  ttsCdnBaseUrl,
} from './remoteSettings';
import { APP_DOWNLOAD_URL, DATA_CDN_BASE_URL, DATA_GATEWAY_ORIGIN, TTS_CDN_BASE_URL } from './endpoints';
import { normalizeAccessConfig } from './accessConfigStore';

const reader = (values: Record<string, string>) => (key: string) => values[key] ?? REMOTE_CONFIG_DEFAULTS[key] ?? '';

test('version comparison', () => {
  const cases: [string, string, -1 | 0 | 1][] = [
    ['1.2.8', '1.2.10', -1],
    ['1.2', '1.2.0', 0],
    ['1.3.0-beta.2', '1.3.0', 0],
    ['2.0.0.7', '2.0.0', 0],
    ['10.0.0', '9.9.9', 1],
    ['no digits', '0.0.0', 0],
    ['1.2.8', '1.10.0', -1],
    [' 1.2.10 ', '1.2.9', 1],
    ['1.2.8+build', '1.2.8-rc1', 0],
    ['1.x.3', '1.0.3', 0],
  ];
  for (const [a, b, expected] of cases) assert.equal(compareVersions(a, b), expected, `${a} vs ${b}`);
  assert.equal(isVersionBelow('1.2.8', '1.2.9'), true);
  assert.equal(isVersionBelow('1.2.8', '1.2.8'), false);
});

test('forced-update decision at start', () => {
  const cases: [Record<string, string>, string, unknown][] = [
    [
      { min_app_version: '1.2.9' },
      '1.2.8',
      { required: true, currentVersion: '1.2.8', minimumVersion: '1.2.9', storeUrl: APP_DOWNLOAD_URL },
    ],
    [
      { min_app_version: ' 1.2.10 ', desktop_download_url: 'https://get.example.org/app' },
      '1.2.8',
      { required: true, currentVersion: '1.2.8', minimumVersion: '1.2.10', storeUrl: 'https://get.example.org/app' },
    ],
    [
      { min_app_version: '1.3' },
      '1.2.8',
      { required: true, currentVersion: '1.2.8', minimumVersion: '1.3', storeUrl: APP_DOWNLOAD_URL },
    ],
    [{ min_app_version: '1.2.8' }, '1.2.8', null],
    [{ min_app_version: '1.2.8-rc1' }, '1.2.8', null],
    [{ min_app_version: '' }, '1.2.8', null],
    [{ min_app_version: 'soon' }, '1.2.8', null],
    // a download address that is not https is replaced by our own page
    [
      { min_app_version: '9', desktop_download_url: 'http://mirror.example.org/app' },
      '1.2.8',
      { required: true, currentVersion: '1.2.8', minimumVersion: '9', storeUrl: APP_DOWNLOAD_URL },
    ],
    [
      { min_app_version: '9', desktop_download_url: 'javascript:alert(1)' },
      '1.2.8',
      { required: true, currentVersion: '1.2.8', minimumVersion: '9', storeUrl: APP_DOWNLOAD_URL },
    ],
  ];
  for (const [values, running, expected] of cases) {
    assert.deepEqual(readStartupResult(reader(values), running).forceUpdate, expected, JSON.stringify(values));
  }
});

test('share and messenger addresses from the settings', () => {
  const cases: [Record<string, string>, string, string][] = [
    [{}, APP_DOWNLOAD_URL, ''],
    [
      { app_share_url: 'https://share.example.org/x', messenger_url: ' https://m.me/corvessa ' },
      'https://share.example.org/x',
      'https://m.me/corvessa',
    ],
    [{ app_share_url: '  ', messenger_url: 'm.me/corvessa' }, APP_DOWNLOAD_URL, 'm.me/corvessa'],
    [{ app_share_url: 'ftp://files.example.org', messenger_url: 'file:///etc/passwd' }, APP_DOWNLOAD_URL, ''],
    [{ messenger_url: 'http://m.me/corvessa' }, APP_DOWNLOAD_URL, ''],
  ];
  for (const [values, share, messenger] of cases) {
    const r = readStartupResult(reader(values), '1.2.8');
    assert.equal(r.appShareUrl, share);
    assert.equal(r.messengerUrl, messenger);
  }
});

test('book data base address', () => {
  const cases: [string, string][] = [
    ['', DATA_CDN_BASE_URL],
    [`${DATA_GATEWAY_ORIGIN}/data-v2`, `${DATA_GATEWAY_ORIGIN}/data-v2`],
    ['https://evil.example.org/data', DATA_CDN_BASE_URL],
    [DATA_CDN_BASE_URL.replace('https:', 'http:'), DATA_CDN_BASE_URL],
  ];
  for (const [value, expected] of cases)
    assert.equal(readDataCdnBaseUrl(reader({ data_cdn_base_url: value })), expected, value);
});

test('narration base follows a data base that ends in /data', () => {
  assert.equal(ttsCdnBaseUrl('https://cdn.example.org/v2/data/'), 'https://cdn.example.org/v2/tts');
  assert.equal(ttsCdnBaseUrl('https://cdn.example.org/v2/data'), 'https://cdn.example.org/v2/tts');
  assert.equal(ttsCdnBaseUrl('https://cdn.example.org/books'), TTS_CDN_BASE_URL);
});

test('stored access config is normalised', () => {
  assert.deepEqual(normalizeAccessConfig({ appShareUrl: '', messengerUrl: ' x ' }), {
    appShareUrl: APP_DOWNLOAD_URL,
    messengerUrl: 'x',
  });
  assert.deepEqual(normalizeAccessConfig(undefined), { appShareUrl: APP_DOWNLOAD_URL, messengerUrl: '' });
  assert.deepEqual(normalizeAccessConfig({ appShareUrl: 'https://a.example' }), {
    appShareUrl: 'https://a.example',
    messengerUrl: '',
  });
});
