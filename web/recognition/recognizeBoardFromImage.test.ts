import test from 'node:test';
import assert from 'node:assert/strict';

import { IMAGE_PATH_REQUIRED, recognizeBoardFromImage } from './recognizeBoardFromImage';

const PATHS = { posePath: '/d/pose.onnx', layoutPath: '/d/layout.onnx' };
const LAYOUT = ['....k....', ...Array(8).fill('.........'), '....K....'].map((r) => [...r]);

test('models first, then the host reads the image, then the answer becomes a board', async () => {
  const steps: string[] = [];
  const out = await recognizeBoardFromImage(
    { imagePath: '/s/cropped.jpg' },
    {
      ensureModels: async () => {
        steps.push('ensure');
        return PATHS;
      },
      invoke: async (cmd, args) => {
        steps.push(cmd);
        assert.deepEqual(args, { imagePath: '/s/cropped.jpg', ...PATHS });
        return { layout: LAYOUT, scores: null };
      },
    },
  );
  assert.deepEqual(steps, ['ensure', 'recognize_xiangqi_board']);
  assert.equal(out.board[0][4]?.type, 'Tg');
  assert.equal(out.board[9][4]?.side, 'black');
});

test('each step’s failure is the recognition’s failure', async () => {
  const cases: { name: string; path: string; ensure?: unknown; host?: unknown; answer?: unknown; error: string }[] = [
    { name: 'the download fails', path: '/s/c.jpg', ensure: 'model HTTP error: 404', error: 'model HTTP error: 404' },
    { name: 'no image path', path: '', error: IMAGE_PATH_REQUIRED },
    { name: 'the host finds no board', path: '/s/c.jpg', host: 'no_board', error: 'no_board' },
    { name: 'a malformed answer', path: '/s/c.jpg', answer: { layout: [] }, error: 'layout must be 10×9' },
  ];
  for (const c of cases) {
    await assert.rejects(
      recognizeBoardFromImage(
        { imagePath: c.path },
        {
          ensureModels: async () => {
            if (c.ensure) throw c.ensure;
            return PATHS;
          },
          invoke: async () => {
            if (c.host) throw c.host;
            return c.answer;
          },
        },
      ),
      (e: unknown) => (e instanceof Error ? e.message : e) === c.error,
      c.name,
    );
  }
});
