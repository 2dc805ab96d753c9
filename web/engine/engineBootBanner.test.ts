import test from 'node:test';
import assert from 'node:assert/strict';

import { engineBootTexts } from './engineBootText';
import { engineSettingRows, optionIndex, stepOption } from './engineSettingRows';

test('the banner says where the start is, and errors win over progress', () => {
  const cases: [Parameters<typeof engineBootTexts>, ReturnType<typeof engineBootTexts>][] = [
    [
      [{ phase: 'downloading', progress: { bytesWritten: 5, fraction: 0.424 } }, true, null],
      { progress: { key: 'play.status.nnueDownloadingProgress', params: { percent: 42 } }, error: null },
    ],
    [
      [{ phase: 'downloading', progress: { bytesWritten: 0, fraction: null } }, true, null],
      { progress: { key: 'play.status.nnueDownloading' }, error: null },
    ],
    [[{ phase: 'checking' }, true, null], { progress: { key: 'play.status.nnueChecking' }, error: null }],
    [[{ phase: 'ready', path: '/p' }, true, null], { progress: { key: 'play.status.engineStarting' }, error: null }],
    [[{ phase: 'idle' }, false, null], { progress: null, error: null }],
    [
      [{ phase: 'error', message: '' }, false, null],
      { progress: null, error: { key: 'play.status.nnueDownloadError' } },
    ],
    [
      [{ phase: 'error', message: 'NNUE download HTTP error: 404' }, true, 'x'],
      { progress: { key: 'play.status.engineStarting' }, error: { text: 'NNUE download HTTP error: 404' } },
    ],
    [
      [{ phase: 'ready' }, false, 'Pikafish exited with status 1'],
      { progress: null, error: { text: 'Pikafish exited with status 1' } },
    ],
    [
      [{ phase: 'ready' }, false, 'gameReview.engineError'],
      { progress: null, error: { key: 'gameReview.engineError' } },
    ],
    [[{ phase: 'ready' }, false, 'play.status.illegalPosition'], { progress: null, error: null }],
  ];
  for (const [args, want] of cases) assert.deepEqual(engineBootTexts(...args), want, JSON.stringify(args));
});

test('setting rows start at automatic and step within their options', () => {
  const rows = engineSettingRows({ platform: 'web', totalMemory: null, hardwareConcurrency: 4 });
  const byField = Object.fromEntries(rows.map((r) => [r.field, r]));
  assert.deepEqual(byField.threads.options, [null, 1, 2, 3, 4]);
  assert.deepEqual(byField.hashMb.options, [null, 16, 32, 64, 128, 256, 512, 1024]);
  assert.equal(byField.depth.options.length, 31);
  assert.deepEqual(byField.threads.display(null), { key: 'play.engineAuto', params: { value: 2 } });
  assert.deepEqual(byField.hashMb.display(null), { key: 'play.engineAuto', params: { value: '128 MB' } });
  assert.deepEqual(byField.hashMb.display(64), { text: '64 MB' });
  assert.deepEqual(byField.multiPv.display(null), { key: 'play.engineAuto', params: { value: 2 } });
  assert.deepEqual(byField.depth.display(null), { key: 'play.engineDepthByLevel' });

  const opts = byField.threads.options;
  assert.equal(stepOption(opts, null, 1), 1);
  assert.equal(stepOption(opts, 1, -1), null);
  assert.equal(stepOption(opts, null, -1), null);
  assert.equal(stepOption(opts, 4, 1), 4);
  // A stored value the machine does not offer reads as the first option.
  assert.equal(optionIndex(opts, 16), 0);
  assert.equal(stepOption(opts, 16, 1), 1);
});
