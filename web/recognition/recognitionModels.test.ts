import test from 'node:test';
import assert from 'node:assert/strict';

import { fakeBridge, tick } from '../engine/testkit/fakeBridge';
import {
  RECOGNITION_LAYOUT_SIZE,
  RECOGNITION_MODELS_READY_KEY,
  RECOGNITION_NOT_ON_DESKTOP,
  RECOGNITION_POSE_SIZE,
  createRecognitionModels,
  modelProgressFraction,
  type RecognitionModelStatus,
} from './recognitionModels';

function setup(opts: { desktop?: boolean; storageFails?: boolean } = {}) {
  const fb = fakeBridge();
  const stored = new Map<string, string>();
  const models = createRecognitionModels({
    isDesktop: () => opts.desktop ?? true,
    loadBridge: async () => fb.bridge,
    getString: (k) => stored.get(k),
    setString: (k, v) => {
      if (opts.storageFails) throw new Error('quota');
      stored.set(k, v);
    },
  });
  const seen: RecognitionModelStatus[] = [];
  models.subscribe((s) => seen.push(s));
  return { fb, stored, models, seen };
}

const paths = {
  posePath: '/d/xiangqi-recognition/4_v6-0301.onnx',
  layoutPath: '/d/xiangqi-recognition/nano_v3-0319.onnx',
};

test('progress fraction stays below 1 until ready', () => {
  const cases: [number, number, number | null][] = [
    [0, 100, 0],
    [50, 100, 0.5],
    [100, 100, 0.99],
    [5, 0, null],
  ];
  for (const [written, total, fraction] of cases) assert.equal(modelProgressFraction(written, total), fraction);
});

test('two callers share one host call; progress, ready and the stored flag', async () => {
  const { fb, stored, models, seen } = setup();
  const a = models.ensure();
  const b = models.ensure();
  assert.equal(a, b);
  await tick();
  await tick();
  assert.equal(fb.calls.length, 1);
  assert.equal(fb.calls[0].cmd, 'recognition_ensure_models');
  assert.equal(fb.calls[0].args?.poseSize, RECOGNITION_POSE_SIZE);
  assert.equal(fb.calls[0].args?.layoutSize, RECOGNITION_LAYOUT_SIZE);
  assert.match(String(fb.calls[0].args?.poseUrl), /\/xiangqi-recognition\/4_v6-0301\.onnx$/);
  assert.match(String(fb.calls[0].args?.layoutFallbackUrl), /^https:\/\/.*\/nano_v3-0319\.onnx$/);
  fb.emit('recognition:model-progress', { bytesWritten: 10704184 + 300000, total: 41805540, file: 'layout' });
  fb.emit('recognition:model-progress', { bytesWritten: 41805540, total: 41805540, file: 'layout' });
  fb.answer('recognition_ensure_models', paths);
  assert.deepEqual(await a, paths);
  assert.deepEqual(seen, [
    { phase: 'idle' },
    { phase: 'checking' },
    {
      phase: 'downloading',
      progress: { file: 'layout', bytesWritten: 11004184, totalBytes: 41805540, fraction: 11004184 / 41805540 },
    },
    {
      phase: 'downloading',
      progress: { file: 'layout', bytesWritten: 41805540, totalBytes: 41805540, fraction: 0.99 },
    },
    { phase: 'ready', ...paths },
  ]);
  assert.equal(stored.get(RECOGNITION_MODELS_READY_KEY), '1');
  assert.equal(fb.listenerCount('recognition:model-progress'), 0);
  assert.equal(models.areCached(), true);
});

test('a failure shows its message, keeps the flag as it was, and the next call starts afresh', async () => {
  const { fb, stored, models } = setup();
  const first = models.ensure();
  await tick();
  await tick();
  fb.fail('recognition_ensure_models', 'model HTTP error: HTTP status client error (404 Not Found) for url (x)');
  await assert.rejects(first, (e) => e === 'model HTTP error: HTTP status client error (404 Not Found) for url (x)');
  assert.deepEqual(models.getStatus(), {
    phase: 'error',
    message: 'model HTTP error: HTTP status client error (404 Not Found) for url (x)',
  });
  assert.equal(stored.has(RECOGNITION_MODELS_READY_KEY), false);
  assert.equal(fb.listenerCount('recognition:model-progress'), 0);

  const second = models.ensure();
  await tick();
  await tick();
  assert.equal(models.getStatus().phase, 'checking');
  fb.answer('recognition_ensure_models', paths);
  assert.deepEqual(await second, paths);
});

test('a storage failure on ready is ignored', async () => {
  const { fb, models } = setup({ storageFails: true });
  const p = models.ensure();
  await tick();
  await tick();
  fb.answer('recognition_ensure_models', paths);
  assert.deepEqual(await p, paths);
  assert.equal(models.getStatus().phase, 'ready');
});

test('probe: the flag answers at once, else the host is asked and a yes is remembered', async () => {
  const flagged = setup();
  flagged.stored.set(RECOGNITION_MODELS_READY_KEY, '1');
  assert.equal(await flagged.models.probeCached(), true);
  assert.equal(flagged.fb.calls.length, 0);

  const asked = setup();
  const answer = asked.models.probeCached();
  await tick();
  assert.deepEqual(
    asked.fb.calls.map((c) => [c.cmd, c.args]),
    [['recognition_models_cached', { poseSize: RECOGNITION_POSE_SIZE, layoutSize: RECOGNITION_LAYOUT_SIZE }]],
  );
  asked.fb.answer('recognition_models_cached', true);
  assert.equal(await answer, true);
  assert.equal(asked.stored.get(RECOGNITION_MODELS_READY_KEY), '1');

  const failing = setup();
  const no = failing.models.probeCached();
  await tick();
  failing.fb.fail('recognition_models_cached', 'unknown path');
  assert.equal(await no, false);
  assert.equal(failing.stored.has(RECOGNITION_MODELS_READY_KEY), false);
});

test('outside the desktop: ensure fails at once, probe answers false, nothing is asked', async () => {
  const { fb, models } = setup({ desktop: false });
  await assert.rejects(models.ensure(), (e: Error) => e.message === RECOGNITION_NOT_ON_DESKTOP);
  assert.equal(await models.probeCached(), false);
  assert.equal(fb.calls.length, 0);
  assert.equal(models.getStatus().phase, 'idle');
});
