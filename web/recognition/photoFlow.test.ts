import test from 'node:test';
import assert from 'node:assert/strict';

import { PIECES, type Board } from '../xiangqi';
import { tick } from '../engine/testkit/fakeBridge';
import { IMAGE_FILE_FILTERS, createPhotoFlow, type PhotoFlowDeps, type RecognitionPhase } from './photoFlow';
import type { RecognitionModelStatus } from './recognitionModels';
import type { RecognizedBoard } from './recognizedBoard';

type Pending<T> = { resolve: (v: T) => void; reject: (e: unknown) => void };

function deferred<T>() {
  let p!: Pending<T>;
  const promise = new Promise<T>((resolve, reject) => {
    p = { resolve, reject };
  });
  return { promise, ...p };
}

const boardWith = (col: number): Board => {
  const b: Board = Array.from({ length: 10 }, () => Array(9).fill(null));
  b[0][col] = PIECES.red.Tg;
  return b;
};

/** A flow whose host commands, file dialog and recognitions the test answers by hand. */
function harness(opts: { cached?: boolean } = {}) {
  const calls: { cmd: string; args?: Record<string, unknown>; d: ReturnType<typeof deferred<unknown>> }[] = [];
  const dialogs: ReturnType<typeof deferred<unknown>>[] = [];
  const recognitions: { path: string; d: ReturnType<typeof deferred<RecognizedBoard>> }[] = [];
  const statusListeners = new Set<(s: RecognitionModelStatus) => void>();
  let status: RecognitionModelStatus = { phase: 'idle' };
  const urls: { made: string[]; revoked: string[]; types: string[] } = { made: [], revoked: [], types: [] };
  const boards: Board[] = [];
  let dialogOptions: unknown;
  const deps: PhotoFlowDeps = {
    invoke(cmd, args) {
      const d = deferred<unknown>();
      calls.push({ cmd, args, d });
      return d.promise;
    },
    openFileDialog(options) {
      dialogOptions = options;
      const d = deferred<unknown>();
      dialogs.push(d);
      return d.promise;
    },
    recognize(path) {
      const d = deferred<RecognizedBoard>();
      recognitions.push({ path, d });
      return d.promise;
    },
    areModelsCached: () => opts.cached ?? false,
    probeModelsCached: async () => opts.cached ?? false,
    subscribeModelStatus(listener) {
      statusListeners.add(listener);
      listener(status);
      return () => statusListeners.delete(listener);
    },
    createObjectURL(blob) {
      const url = `blob:corvessa://app/${urls.made.length + 1}`;
      urls.made.push(url);
      urls.types.push(blob.type);
      return url;
    },
    revokeObjectURL(url) {
      urls.revoked.push(url);
    },
  };
  const flow = createPhotoFlow(deps, () => (b) => boards.push(b));
  const phases: RecognitionPhase[] = [];
  flow.subscribe(() => {
    const p = flow.getState().phase;
    if (phases.at(-1) !== p) phases.push(p);
  });

  async function answer(cmd: string, value: unknown, fail = false) {
    await tick();
    const i = calls.findIndex((c) => c.cmd === cmd);
    assert.ok(i >= 0, `no pending ${cmd} (pending: ${calls.map((c) => c.cmd).join(', ')})`);
    const [c] = calls.splice(i, 1);
    if (fail) c.d.reject(value);
    else c.d.resolve(value);
    await tick();
    return c;
  }
  const pending = (cmd: string) => calls.filter((c) => c.cmd === cmd).length;
  function setStatus(s: RecognitionModelStatus) {
    status = s;
    for (const l of [...statusListeners]) l(s);
  }

  /** Paste succeeds and the staged image shows in the crop view. */
  async function pasteToCrop(path = '/tmp/s/clipboard.png') {
    const done = flow.pasteClipboard();
    await answer('recognition_paste_clipboard_image', path);
    await answer('recognition_stage_image', path);
    await answer('recognition_read_image', new Uint8Array([1, 2, 3]).buffer);
    await done;
  }

  /** Confirms a crop up to the point where the recognition runs. */
  async function confirmToRecognition() {
    const done = flow.confirmCrop(new Blob([new Uint8Array([9, 9])], { type: 'image/jpeg' }));
    const save = await answer('recognition_save_cropped_image', 'file:///tmp/s/cropped.jpg');
    await tick();
    return { done, save };
  }

  return {
    flow,
    deps,
    calls,
    dialogs,
    recognitions,
    urls,
    boards,
    phases,
    answer,
    pending,
    setStatus,
    pasteToCrop,
    confirmToRecognition,
    statusListeners,
    dialogOptions: () => dialogOptions,
  };
}

test('paste, crop, confirm: the board goes to the editor and everything is released', async () => {
  const h = harness({ cached: true });
  h.flow.openModal();
  await h.pasteToCrop();
  let s = h.flow.getState();
  assert.equal(s.phase, 'cropping');
  assert.equal(s.cropSrc, 'blob:corvessa://app/1');
  assert.deepEqual(h.urls.types, ['image/png']);

  const { done, save } = await h.confirmToRecognition();
  assert.deepEqual([...(save.args as { bytes: Uint8Array }).bytes], [9, 9]);
  assert.equal(h.recognitions[0].path, '/tmp/s/cropped.jpg', 'the file:// prefix is dropped');
  assert.equal(h.flow.getState().phase, 'recognizing');
  assert.equal(h.flow.getState().cropSrc, 'blob:corvessa://app/1', 'the crop stays while reading');

  h.recognitions[0].d.resolve({ board: boardWith(4) } as RecognizedBoard);
  await done;
  s = h.flow.getState();
  assert.equal(h.boards.length, 1);
  assert.equal(h.boards[0][0][4], PIECES.red.Tg);
  assert.equal(s.open, false);
  assert.equal(s.phase, 'done');
  assert.equal(s.cropSrc, null);
  assert.deepEqual(h.urls.revoked, ['blob:corvessa://app/1']);
  assert.equal(h.pending('recognition_release_images'), 1, 'the staged pictures are deleted');
  assert.deepEqual(h.phases, ['idle', 'picking', 'cropping', 'picking', 'recognizing', 'done']);
  assert.equal(h.statusListeners.size, 0);
});

test('models not known to be here: the dialog says "downloading" from the start, not "reading the board"', async () => {
  const h = harness();
  h.flow.openModal();
  await h.pasteToCrop();
  h.setStatus({ phase: 'checking' });
  await h.confirmToRecognition();
  assert.equal(h.flow.getState().phase, 'downloading');
  assert.equal(h.flow.getState().progress, null);
  h.setStatus({ phase: 'downloading', progress: { file: 'pose', bytesWritten: 99, totalBytes: 100, fraction: 0.99 } });
  assert.equal(h.flow.getState().phase, 'downloading');
  assert.equal(h.flow.getState().progress, 0.99);
  h.setStatus({ phase: 'downloading', progress: { file: 'pose', bytesWritten: 1, totalBytes: 0, fraction: null } });
  assert.equal(h.flow.getState().progress, null);
  assert.equal(h.flow.getState().modelsCached, false);
  h.setStatus({ phase: 'ready', posePath: 'p', layoutPath: 'l' });
  assert.equal(h.flow.getState().phase, 'recognizing');
  assert.equal(h.flow.getState().modelsCached, true);
});

test('failures: the phase and the error text the dialog maps', async () => {
  const cases: {
    name: string;
    run: (h: ReturnType<typeof harness>) => Promise<void>;
    error: string;
    cropKept?: boolean;
  }[] = [
    {
      name: 'an empty paste answer',
      run: async (h) => {
        const p = h.flow.pasteClipboard();
        await h.answer('recognition_paste_clipboard_image', '');
        await p;
      },
      error: 'clipboard_empty',
    },
    {
      name: 'a host error containing clipboard_empty',
      run: async (h) => {
        const p = h.flow.pasteClipboard();
        await h.answer('recognition_paste_clipboard_image', 'paste: clipboard_empty (no image)', true);
        await p;
      },
      error: 'clipboard_empty',
    },
    {
      name: 'another paste failure keeps its text',
      run: async (h) => {
        const p = h.flow.pasteClipboard();
        await h.answer('recognition_paste_clipboard_image', new Error('reply channel closed'), true);
        await p;
      },
      error: 'reply channel closed',
    },
    {
      name: 'staging refuses the file',
      run: async (h) => {
        const p = h.flow.pickLibrary();
        await tick();
        h.dialogs[0].resolve('/home/u/notes.png');
        await h.answer('recognition_stage_image', 'image_unreadable', true);
        await p;
      },
      error: 'image_unreadable',
    },
    {
      name: 'the read answer is not bytes',
      run: async (h) => {
        const p = h.flow.pasteClipboard();
        await h.answer('recognition_paste_clipboard_image', '/tmp/s/clipboard.png');
        await h.answer('recognition_stage_image', '/tmp/s/clipboard.png');
        await h.answer('recognition_read_image', { not: 'bytes' });
        await p;
      },
      error: 'image_unreadable',
    },
    {
      name: 'no board in the crop',
      run: async (h) => {
        await h.pasteToCrop();
        const { done } = await h.confirmToRecognition();
        h.recognitions[0].d.reject('no_board');
        await done;
      },
      error: 'no_board',
      cropKept: true,
    },
    {
      name: 'saving the crop fails',
      run: async (h) => {
        await h.pasteToCrop();
        const done = h.flow.confirmCrop(new Blob([new Uint8Array([1])]));
        await h.answer('recognition_save_cropped_image', 'No space left on device', true);
        await done;
      },
      error: 'No space left on device',
      cropKept: true,
    },
  ];
  for (const c of cases) {
    const h = harness();
    h.flow.openModal();
    await c.run(h);
    const s = h.flow.getState();
    assert.equal(s.phase, 'error', c.name);
    assert.equal(s.error, c.error, c.name);
    assert.equal(s.open, true, `${c.name}: the dialog stays`);
    assert.equal(s.cropSrc !== null, c.cropKept ?? false, `${c.name}: crop view`);
    assert.equal(h.boards.length, 0, `${c.name}: the board is untouched`);
  }
});

test('the file dialog: one image file, a cancelled dialog goes back to idle, webp keeps its type', async () => {
  const h = harness();
  h.flow.openModal();
  let p = h.flow.pickLibrary();
  assert.equal(h.flow.getState().phase, 'picking');
  await tick();
  assert.deepEqual(h.dialogOptions(), { multiple: false, directory: false, filters: IMAGE_FILE_FILTERS });
  assert.deepEqual(IMAGE_FILE_FILTERS, [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp'] }]);
  h.dialogs[0].resolve(null);
  await p;
  assert.equal(h.flow.getState().phase, 'idle');

  for (const [staged, type] of [
    ['/tmp/s/source.WEBP', 'image/webp'],
    ['/tmp/s/source.jpeg', 'image/jpeg'],
    ['/tmp/s/source.png', 'image/png'],
  ]) {
    p = h.flow.pickLibrary();
    await tick();
    h.dialogs.at(-1)!.resolve('/home/u/board');
    const stage = await h.answer('recognition_stage_image', staged);
    assert.deepEqual(stage.args, { sourcePath: '/home/u/board' });
    const read = await h.answer('recognition_read_image', [1, 2]);
    assert.deepEqual(read.args, { path: staged });
    await p;
    assert.equal(h.urls.types.at(-1), type);
  }
  // Each new crop image released the one before.
  assert.deepEqual(h.urls.revoked, ['blob:corvessa://app/1', 'blob:corvessa://app/2']);
});

test('a crop image that arrives after closing, cancelling or a newer pick is dropped', async () => {
  const cases: { name: string; interrupt: (h: ReturnType<typeof harness>) => Promise<void>; open: boolean }[] = [
    { name: 'closed', interrupt: async (h) => h.flow.closeModal(), open: false },
    { name: 'cancelled', interrupt: async (h) => h.flow.cancelCrop(), open: true },
    {
      name: 'a newer paste',
      interrupt: async (h) => {
        void h.flow.pasteClipboard();
      },
      open: true,
    },
  ];
  for (const c of cases) {
    const h = harness();
    h.flow.openModal();
    const first = h.flow.pasteClipboard();
    await h.answer('recognition_paste_clipboard_image', '/tmp/s/clipboard.png');
    await h.answer('recognition_stage_image', '/tmp/s/clipboard.png');
    await c.interrupt(h);
    const phaseBefore = h.flow.getState().phase;
    await h.answer('recognition_read_image', new Uint8Array([1]));
    await first;
    const s = h.flow.getState();
    assert.equal(h.urls.made.length, 0, `${c.name}: no object address made`);
    assert.equal(s.cropSrc, null, c.name);
    assert.equal(s.phase, phaseBefore, `${c.name}: the phase is left alone`);
    assert.equal(s.open, c.open, c.name);
  }
});

test('closing or cancelling while reading the board leaves the board as it was', async () => {
  for (const how of ['close', 'cancel'] as const) {
    const h = harness();
    h.flow.openModal();
    await h.pasteToCrop();
    const { done } = await h.confirmToRecognition();
    h.setStatus({ phase: 'downloading', progress: { file: 'pose', bytesWritten: 1, totalBytes: 4, fraction: 0.25 } });
    if (how === 'close') h.flow.closeModal();
    else h.flow.cancelCrop();
    const before = h.flow.getState();
    h.setStatus({ phase: 'ready' });
    assert.deepEqual(h.flow.getState(), before, `${how}: a stale run ignores the model status`);
    h.recognitions[0].d.resolve({ board: boardWith(3) } as RecognizedBoard);
    await done;
    assert.equal(h.boards.length, 0, how);
    assert.equal(h.flow.getState().phase, 'idle', how);
    assert.deepEqual(h.urls.revoked, ['blob:corvessa://app/1'], `${how}: released once`);
  }
});

test('the latest confirm wins', async () => {
  const h = harness();
  h.flow.openModal();
  await h.pasteToCrop();
  const first = await h.confirmToRecognition();
  const second = await h.confirmToRecognition();
  // The first recognition answers last but is stale; so is its failure.
  h.recognitions[1].d.resolve({ board: boardWith(5) } as RecognizedBoard);
  await second.done;
  h.recognitions[0].d.reject('no_board');
  await first.done;
  assert.equal(h.boards.length, 1);
  assert.equal(h.boards[0][0][5], PIECES.red.Tg);
  assert.equal(h.flow.getState().phase, 'done');
  assert.equal(h.flow.getState().error, null);

  // A confirm whose save is still under way when a newer confirm starts never recognises.
  const g = harness();
  g.flow.openModal();
  await g.pasteToCrop();
  const a = g.flow.confirmCrop(new Blob([new Uint8Array([1])]));
  await tick();
  const b = g.flow.confirmCrop(new Blob([new Uint8Array([2])]));
  await g.answer('recognition_save_cropped_image', '/tmp/s/cropped.jpg');
  await g.answer('recognition_save_cropped_image', '/tmp/s/cropped.jpg');
  await tick();
  assert.equal(g.recognitions.length, 1);
  g.recognitions[0].d.resolve({ board: boardWith(2) } as RecognizedBoard);
  await Promise.all([a, b]);
  assert.equal(g.boards.length, 1);
});

test('opening the dialog releases an old crop; closing deletes the staged pictures', async () => {
  const h = harness({ cached: true });
  h.flow.openModal();
  assert.equal(h.flow.getState().modelsCached, true);
  await h.pasteToCrop();
  h.flow.openModal();
  assert.equal(h.flow.getState().cropSrc, null);
  assert.deepEqual(h.urls.revoked, ['blob:corvessa://app/1']);
  assert.equal(h.pending('recognition_release_images'), 0);
  h.flow.closeModal();
  assert.equal(h.pending('recognition_release_images'), 1);
  // A release that fails is of no concern to the user.
  await h.answer('recognition_release_images', 'gone', true);

  // Leaving the screen with the dialog open closes it.
  const g = harness();
  g.flow.openModal();
  await g.pasteToCrop();
  g.flow.dispose();
  assert.deepEqual(g.urls.revoked, ['blob:corvessa://app/1']);
  assert.equal(g.pending('recognition_release_images'), 1);
});
