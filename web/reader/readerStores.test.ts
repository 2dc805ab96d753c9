import test from 'node:test';
import assert from 'node:assert/strict';
import { useBookmarkStore } from './bookmarkStore';
import { useStudyProgressStore, restoredStudied } from './studyProgressStore';
import { useCatalogVisitStore, restoredVisits } from '../content/catalogVisitStore';
import { restoredCommentPrefs } from './commentCard';

test('bookmarks: a second toggle removes the key', () => {
  const s = useBookmarkStore.getState();
  s.toggleBookmark('b:1', 10);
  s.toggleBookmark('b:2', 20);
  assert.deepEqual(useBookmarkStore.getState().bookmarks, { 'b:1': 10, 'b:2': 20 });
  useBookmarkStore.getState().toggleBookmark('b:1', 30);
  assert.deepEqual(useBookmarkStore.getState().bookmarks, { 'b:2': 20 });
});

test('studied branches: first time kept; clearing a branch removes what lies under it in one write', () => {
  const main = 'b:1@0/{"type":"main"}';
  const keys = {
    [main]: 1,
    [main + '/{"type":"footnote","footnoteId":"a"}']: 2,
    [main + '/{"type":"footnote","footnoteId":"a"}/{"type":"variant","label":"1"}']: 3,
    'b:1@0/{"type":"method","methodId":1}': 4,
    'b:12@0/{"type":"main"}': 5,
  };
  useStudyProgressStore.setState({ studied: {} });
  for (const [k, t] of Object.entries(keys)) useStudyProgressStore.getState().markStudied(k, t);
  useStudyProgressStore.getState().markStudied(main, 99);
  assert.equal(useStudyProgressStore.getState().studied[main], 1);
  assert.equal(useStudyProgressStore.getState().isStudied(main), true);

  let writes = 0;
  const unsubscribe = useStudyProgressStore.subscribe(() => writes++);
  useStudyProgressStore.getState().clearStudied(main);
  assert.equal(writes, 1);
  assert.deepEqual(Object.keys(useStudyProgressStore.getState().studied), [
    'b:1@0/{"type":"method","methodId":1}',
    'b:12@0/{"type":"main"}',
  ]);
  useStudyProgressStore.getState().clearStudied('b:9@0/{"type":"main"}');
  assert.equal(writes, 1, 'nothing matched, nothing written');
  unsubscribe();
});

test('restoring keeps well-formed entries and drops the rest one by one', () => {
  assert.deepEqual(
    restoredStudied({
      'b:1@0/{"type":"main"}': 5,
      'b:1@0/{"type":"main"}/{"type":"footnote"}': 6,
      'b:1@0/garbage': 7,
      'noindex/{"type":"main"}': 8,
      'b:2@0/{"type":"main"}': 'yesterday',
    }),
    { 'b:1@0/{"type":"main"}': 5 },
  );
  assert.deepEqual(restoredStudied(null), {});
  assert.deepEqual(
    restoredVisits({
      lastByCatalog: { a: { itemBookKey: 'a', itemId: 3 }, b: { itemId: 'x' } },
      recentVisit: { catalogKey: 'a' },
    }),
    {
      lastByCatalog: { a: { itemBookKey: 'a', itemId: 3 } },
      recentVisit: null,
    },
  );
});

test('last visits per catalogue and the most recent one', () => {
  const s = useCatalogVisitStore.getState();
  s.setLastVisit('qtb', { itemBookKey: 'qtb:2', itemId: 7 }, 100);
  s.setLastVisit('vkr', { itemBookKey: 'vkr', itemId: 1 }, 200);
  const { lastByCatalog, recentVisit } = useCatalogVisitStore.getState();
  assert.deepEqual(lastByCatalog.qtb, { itemBookKey: 'qtb:2', itemId: 7 });
  assert.deepEqual(recentVisit, { catalogKey: 'vkr', itemBookKey: 'vkr', itemId: 1, visitedAt: 200 });
});

test('comment preferences restore field by field', () => {
  const cases: [unknown, ReturnType<typeof restoredCommentPrefs>][] = [
    [undefined, { position: { nx: 0.04, ny: 0.08 }, showComments: true, playCommentAudio: true, commentAudioRate: 1 }],
    [
      { position: { nx: 0.5, ny: 0.25 }, showComments: false, playCommentAudio: false, commentAudioRate: 1.5 },
      { position: { nx: 0.5, ny: 0.25 }, showComments: false, playCommentAudio: false, commentAudioRate: 1.5 },
    ],
    [
      { position: { nx: 'x', ny: 1 }, showComments: 'no', playCommentAudio: 0, commentAudioRate: 1.75 },
      { position: { nx: 0.04, ny: 0.08 }, showComments: true, playCommentAudio: true, commentAudioRate: 1 },
    ],
    [
      { position: { nx: Infinity, ny: 0 } },
      { position: { nx: 0.04, ny: 0.08 }, showComments: true, playCommentAudio: true, commentAudioRate: 1 },
    ],
  ];
  for (const [stored, want] of cases) assert.deepEqual(restoredCommentPrefs(stored), want);
});
