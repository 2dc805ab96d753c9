import test from 'node:test';
import assert from 'node:assert/strict';

import {
  bookDataDir,
  commentFileVersion,
  commentOverlayEncPath,
  commentTtsPath,
  commentTtsVersion,
  itemEncPath,
  uiTtsPath,
  versionedDataUrl,
  xqipuEncPath,
} from './dataPaths';

const BASE = 'https://cdn.example/data';

test('item paths of every kind of book, with their versioned URLs', () => {
  const cases: [string, number, number | undefined, string][] = [
    ['vkr', 5, 3, `${BASE}/vel-ka-ro/cuc-05.enc?v=3`],
    ['vkr', 99, 3, `${BASE}/vel-ka-ro/cuc-99.enc?v=3`],
    ['qtb:5-6', 100, 3, `${BASE}/quat-trung-bi/quyen-5-6/cuc-100.enc?v=3`],
    ['qtb:1', 7, 3, `${BASE}/quat-trung-bi/quyen-1/cuc-07.enc?v=3`],
    ['sat-pha:lien-tuong-sat', 7, 1, `${BASE}/sat-pha/lien-tuong-sat/bai-007.enc?v=1`],
    ['sat-pha:sha-zhao-da-quan', 1348, 4, `${BASE}/sat-pha/sha-zhao-da-quan/bai-1348.enc?v=4`],
    ['shi-qing-ya-qu', 1098, 1, `${BASE}/shi-qing-ya-qu/bai-1098.enc?v=1`],
    ['bu-ju-ding-shi', 12, 1, `${BASE}/bu-ju-ding-shi/bai-012.enc?v=1`],
    ['vkr', 5, undefined, `${BASE}/vel-ka-ro/cuc-05.enc`],
  ];
  for (const [key, id, version, url] of cases) {
    assert.equal(versionedDataUrl(BASE, itemEncPath(key, id), version), url, `${key} ${id}`);
  }
});

test('book folders, comment files, narration clips and opening-book games', () => {
  assert.equal(bookDataDir('vkr'), 'vel-ka-ro');
  assert.equal(bookDataDir('qtb:3'), 'quat-trung-bi/quyen-3');
  assert.equal(bookDataDir('sat-pha:qi-zi-gong-sha'), 'sat-pha/qi-zi-gong-sha');
  assert.equal(bookDataDir('zhong-ju-miao-shou-300'), 'zhong-ju-miao-shou-300');
  assert.equal(commentOverlayEncPath('qtb:1', 'en'), 'quat-trung-bi/quyen-1/comments.en.enc');
  assert.equal(commentTtsPath('vkr', 'vi', 5, '0123456789abcdef'), 'vel-ka-ro/vi/cuc-05/0123456789abcdef.wav');
  assert.equal(
    commentTtsPath('wu-guan-jun-zhong-ju', 'vi', 12, 'ffffffffffffffff'),
    'wu-guan-jun-zhong-ju/vi/bai-012/ffffffffffffffff.wav',
  );
  assert.equal(uiTtsPath('vi', 'abc'), 'ui/vi/abc.wav');
  assert.equal(
    versionedDataUrl(BASE, xqipuEncPath('thuan-phao', 3, 25), 2),
    `${BASE}/xqipu/thuan-phao/s03/bai-025.enc?v=2`,
  );
});

test('each kind of file takes its version from the index, falling back in order', () => {
  const cases: [
    { dataVersion?: number; commentVersion?: number; ttsVersion?: number },
    number | undefined,
    number | undefined,
  ][] = [
    [{ dataVersion: 8, commentVersion: 2, ttsVersion: 18 }, 2, 18],
    [{ dataVersion: 3, commentVersion: 1 }, 1, 1],
    [{ dataVersion: 1 }, 1, 1],
    [{}, undefined, undefined],
  ];
  for (const [index, comments, tts] of cases) {
    assert.equal(commentFileVersion(index), comments);
    assert.equal(commentTtsVersion(index), tts);
  }
});
