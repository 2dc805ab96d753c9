import test from 'node:test';
import assert from 'node:assert/strict';
import { readSharedChunkPlan, withSharedChunk } from './sharedChunk';

const SHARED = '/_expo/static/js/web/__common-1.js';

test('a chunk loads with the shared script beside it, unless it stands alone', async () => {
  const cases: [string, string[]][] = [
    ['/_expo/static/js/web/play-2.js', [SHARED, '/_expo/static/js/web/play-2.js']],
    ['/_expo/static/js/web/en-3.js', ['/_expo/static/js/web/en-3.js']],
    [SHARED, [SHARED]],
  ];
  for (const [path, expected] of cases) {
    const loaded: string[] = [];
    const load = withSharedChunk(async (p) => void loaded.push(p), { shared: SHARED, alone: new Set(['en-3.js']) });
    await load(path);
    assert.deepEqual(loaded, expected, path);
  }
});

test('a chunk counts as loaded only once the shared script is in, and a failed shared load fails it', async () => {
  let finishShared: (ok: boolean) => void = () => {};
  const load = withSharedChunk(
    (p) =>
      p === SHARED
        ? new Promise<void>((res, rej) => (finishShared = (ok) => (ok ? res() : rej(new Error('offline')))))
        : Promise.resolve(),
    { shared: SHARED, alone: new Set() },
  );
  let done = false;
  const play = load('/_expo/static/js/web/play-2.js').then(() => (done = true));
  await new Promise((r) => setImmediate(r));
  assert.equal(done, false);
  finishShared(true);
  await play;
  assert.equal(done, true);
  const review = load('/_expo/static/js/web/review-4.js');
  finishShared(false);
  await assert.rejects(review, /offline/);
});

test('without a plan in the page every chunk loads as it is', async () => {
  const none = { querySelector: () => null };
  assert.equal(readSharedChunkPlan(none), null);
  const loaded: string[] = [];
  await withSharedChunk(async (p) => void loaded.push(p), null)('/x/play-2.js');
  assert.deepEqual(loaded, ['/x/play-2.js']);
  const meta: Record<string, string> = {
    'meta[name="corvessa-shared-chunk"]': SHARED,
    'meta[name="corvessa-chunks-alone"]': ' en-3.js  vi-4.js ',
  };
  const page = {
    querySelector: (s: string) => (s in meta ? ({ getAttribute: () => meta[s] } as unknown as Element) : null),
  };
  assert.deepEqual(readSharedChunkPlan(page), { shared: SHARED, alone: new Set(['en-3.js', 'vi-4.js']) });
});
