import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createRecordingAnalytics,
  initAnalytics,
  parseProgressKey,
  screenName,
  setAnalyticsSink,
  trackBookmarkToggle,
  trackPreferenceChange,
  trackSolveComplete,
  logScreenView,
} from './analytics';

const settle = () => new Promise((r) => setTimeout(r, 0));

test('screen names', () => {
  const cases: [string, Record<string, unknown>, string][] = [
    ['/book/vkr/5', { mode: 'solve' }, '/book/vkr/5?mode=solve'],
    ['', {}, '/'],
    ['/play', { fen: '', title: undefined, book: null }, '/play'],
    ['/game-review', { moves: ['a', 'b'], id: 'g1' }, '/game-review?moves=a&moves=b&id=g1'],
  ];
  for (const [path, params, expected] of cases) assert.equal(screenName(path, params), expected);
});

test('progress keys', () => {
  const cases: [string, unknown][] = [
    ['vkr:5', { book_key: 'vkr', item_id: 5 }],
    ['a:b:12', { book_key: 'a:b', item_id: 12 }],
    ['vkr', null],
    [':5', null],
    ['vkr:x', null],
    ['vkr:', null],
    ['vkr:1e3', null],
    ['vkr:0x10', null],
    ['vkr: 5', null],
    ['vkr:-1', null],
    ['vkr:5.5', null],
  ];
  for (const [key, expected] of cases) assert.deepEqual(parseProgressKey(key), expected, key);
});

test('events go to the sink, and to nothing without one', async () => {
  const rec = createRecordingAnalytics();
  setAnalyticsSink(rec);
  initAnalytics(() => true);
  trackPreferenceChange('locale', 'en');
  trackPreferenceChange('sound', 'off');
  trackBookmarkToggle('not-a-key', true);
  trackBookmarkToggle('vkr:3', false);
  trackSolveComplete('junk', { mistakes: 1, hintsUsed: 0 });
  logScreenView('/explore');
  await settle();
  assert.equal(rec.collection, true);
  assert.deepEqual(rec.properties, { app_platform: 'desktop', app_language: 'en' });
  assert.deepEqual(rec.events, [
    { name: 'preference_change', params: { kind: 'locale', value: 'en' } },
    { name: 'preference_change', params: { kind: 'sound', value: 'off' } },
    { name: 'bookmark_toggle', params: { book_key: 'vkr', item_id: 3, action: 'remove' } },
    { name: 'solve_complete', params: { mistakes: 1, hints_used: 0 } },
    { name: 'screen_view', params: { firebase_screen: '/explore', firebase_screen_class: '/explore' } },
  ]);
});
