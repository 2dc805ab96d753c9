// Board recognition in the real application: the page's bridge fetches the two
// models from the project's local content origin with progress, stages a
// photo, reads it back, saves it as the cropped image and recognises it; the
// answer is the one the same pipeline gives outside the application
// (build/recognize-image) with the downloaded models.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchApp } from './app.mjs';
import { startContentOrigin } from '../../tools/content-origin/origin.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const ORIGIN_PORT = Number(new URL(process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443').port || 443);
const POSE_SIZE = 10704184;
const LAYOUT_SIZE = 31101356;
const PHOTO = join(ROOT, 'tests/fixtures/recognition/clean-0.png');

test('models download with progress, and a staged photo is recognised by the running program', async () => {
  const origin = await startContentOrigin({ port: ORIGIN_PORT });
  const home = mkdtempSync(join(tmpdir(), 'corvessa-recognition-'));
  const app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
  try {
    const { page } = app;
    const base = `https://localhost:${ORIGIN_PORT}`;
    const args = {
      poseUrl: `${base}/__fault/404/xiangqi-recognition/4_v6-0301.onnx`,
      poseFallbackUrl: `${base}/xiangqi-recognition/4_v6-0301.onnx`,
      poseSize: POSE_SIZE,
      layoutUrl: `${base}/xiangqi-recognition/nano_v3-0319.onnx`,
      layoutFallbackUrl: `${base}/xiangqi-recognition/nano_v3-0319.onnx`,
      layoutSize: LAYOUT_SIZE,
    };
    const result = await page.evaluate(
      async ({ args, photo }) => {
        const ipc = window.__CORVESSA_IPC__;
        const call = (c, a) => ipc.invoke(c, JSON.stringify(a));
        const events = [];
        ipc.listen('recognition:model-progress', (e) => events.push(e.payload));
        const cachedBefore = await call('recognition_models_cached', {
          poseSize: args.poseSize,
          layoutSize: args.layoutSize,
        });
        const paths = await call('recognition_ensure_models', args);
        const cachedAfter = await call('recognition_models_cached', {
          poseSize: args.poseSize,
          layoutSize: args.layoutSize,
        });
        const staged = await call('recognition_stage_image', { sourcePath: photo });
        const bytes = new Uint8Array(await call('recognition_read_image', { path: staged }));
        const cropped = await call('recognition_save_cropped_image', { bytes: Array.from(bytes) });
        const board = await call('recognize_xiangqi_board', { ...paths, imagePath: cropped });
        let outside = null;
        try {
          await call('recognize_xiangqi_board', { ...paths, imagePath: photo });
        } catch (e) {
          outside = e;
        }
        return { events, cachedBefore, paths, cachedAfter, staged, readLength: bytes.length, cropped, board, outside };
      },
      { args, photo: PHOTO },
    );

    assert.equal(result.cachedBefore, false);
    assert.equal(result.cachedAfter, true);
    assert.equal(statSync(result.paths.posePath).size, POSE_SIZE);
    assert.equal(statSync(result.paths.layoutPath).size, LAYOUT_SIZE);
    // Progress over both files, never past the total, ending on it.
    assert.ok(result.events.length >= 2);
    for (const e of result.events) assert.equal(e.total, POSE_SIZE + LAYOUT_SIZE);
    assert.equal(result.events.at(-1).bytesWritten, POSE_SIZE + LAYOUT_SIZE);
    assert.deepEqual([...new Set(result.events.map((e) => e.file))], ['pose', 'layout']);
    const requested = (await origin.requests()).map((r) => r.path);
    assert.deepEqual(requested, [
      '/__fault/404/xiangqi-recognition/4_v6-0301.onnx',
      '/xiangqi-recognition/4_v6-0301.onnx',
      '/xiangqi-recognition/nano_v3-0319.onnx',
    ]);

    assert.match(result.staged, /\/xiangqi-recognition-[^/]+\/source\.png$/);
    assert.equal(result.readLength, statSync(PHOTO).size);
    assert.match(result.cropped, /\/cropped\.jpg$/);
    assert.equal(result.outside, 'image_unreadable: the file is not a staged image');

    const cli = JSON.parse(
      execFileSync(join(ROOT, 'build/recognize-image'), [result.paths.posePath, result.paths.layoutPath, PHOTO], {
        encoding: 'utf8',
      }).split('\n')[0],
    );
    assert.deepEqual(Object.keys(result.board), [
      'layout',
      'scores',
      'corners',
      'processingTimeMs',
      'cellLuma',
      'cellRedness',
    ]);
    assert.deepEqual(result.board.layout, cli.layout);
    assert.deepEqual(result.board.corners, cli.corners);
    assert.deepEqual(result.board.cellLuma, cli.cellLuma);
  } finally {
    await app.close();
    await origin.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
