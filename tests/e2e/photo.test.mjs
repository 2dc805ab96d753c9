// The photo flow on the real application: a picture put on the system
// clipboard (by xclip, under a private Xvfb, since the offscreen platform
// keeps its clipboard inside the process) is pasted with Ctrl+V into the
// board-setup screen's photo dialog, cropped, and read by the program with
// the models it downloads from the local content origin; the editor then
// shows the board the models read. On the way: a clipboard holding only text,
// and a picture without a board. The staged pictures are gone once the dialog
// closes. Screenshots of each phase land in build/screenshots/photo.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchApp } from './app.mjs';
import { byId, drawnPieces, waitUntil } from './page.mjs';
import { seedProfile } from './profile.mjs';
import { startContentOrigin } from '../../tools/content-origin/origin.mjs';
import { toRecognizedBoard } from '../../web/recognition/recognizedBoard.ts';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = join(process.env.CORVESSA_SHOTS || join(ROOT, 'build', 'screenshots'), 'photo');
const ORIGIN_PORT = Number(new URL(process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443').port || 443);
const FIXTURES = join(ROOT, 'tests/fixtures/recognition');
// A photographed board in a look the models never trained on (a board, a
// piece design and a font all held out of training), seen from red's side;
// nothing is over its count, so the editor's board follows from the known
// layout alone.
const PHOTO = 'drawn-photo-0.jpg';
const NO_BOARD = 'no_board-0.jpg';

const onPath = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;
const missing = ['Xvfb', 'xclip'].filter((t) => !onPath(t));

/** A private X server; resolves with its display name. */
function startXvfb() {
  return new Promise((res, rej) => {
    const proc = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1280x900x24'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let text = '';
    const timer = setTimeout(() => rej(new Error('Xvfb did not start')), 15000);
    proc.stdio[3].on('data', (d) => {
      text += d.toString();
      if (!text.includes('\n')) return;
      clearTimeout(timer);
      res({ display: `:${text.trim()}`, stop: () => proc.kill('SIGTERM') });
    });
    proc.once('exit', (code) => rej(new Error(`Xvfb exited with ${code}`)));
  });
}

/** Puts a file on the clipboard; xclip keeps serving it until another owner takes over. */
function setClipboard(display, file, type) {
  const args = ['-selection', 'clipboard', ...(type ? ['-t', type] : []), '-i', file];
  // Its own output is not read: the copy that stays behind to serve the clipboard would hold the pipes.
  const r = spawnSync('xclip', args, { env: { ...process.env, DISPLAY: display }, stdio: 'ignore', timeout: 10000 });
  assert.equal(r.status, 0, 'xclip failed');
}

const LETTER = { X: 'rook', M: 'knight', T: 'elephant', S: 'shi', Tg: 'king', P: 'cannon', C: 'pawn' };

/** A board as the page's piece images name it, sorted like drawnPieces. */
function named(board) {
  const out = [];
  board.forEach((row, r) =>
    row.forEach((p, c) => {
      if (p) out.push(`${p.side}_${LETTER[p.type]}@${c},${r}`);
    }),
  );
  return out.sort();
}

/** Waits until the crop view shows a picture other than `previous`, faded in; answers its address. */
async function pictureShown(page, previous, timeoutMs = 15000) {
  const shown = () =>
    page.evaluate(() => {
      const img = document.querySelector('.corvessa-board-cropper img.advanced-cropper-background-image');
      const faded = document.querySelector('.corvessa-board-cropper .advanced-cropper-fade--visible');
      return img?.complete && img.naturalWidth > 0 && faded ? img.getAttribute('src') : null;
    });
  const end = Date.now() + timeoutMs;
  for (;;) {
    const src = await shown();
    if (src && src !== previous) {
      await new Promise((r) => setTimeout(r, 600)); // the fade-in
      return src;
    }
    if (Date.now() > end) throw new Error('timed out waiting for the picture to crop');
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Presses Ctrl+V until `shown` finds what the paste should bring. The program
 * hears of xclip's new clipboard through an X event, and until it has handled
 * that event it still lists the previous owner's formats: a paste in that
 * moment answers "no image". A person is never that quick; a test on a busy
 * machine is. A press while a paste is under way is ignored by the dialog.
 */
async function pasteUntil(page, shown, what) {
  const end = Date.now() + 60000;
  for (;;) {
    await page.keyboard.press('Control+V');
    const got = await shown(5000).catch(() => null);
    if (got !== null) return got;
    if (Date.now() > end) throw new Error(`timed out pasting ${what}`);
  }
}

const stagingFolders = (tmp) => readdirSync(tmp).filter((n) => n.startsWith('xiangqi-recognition-'));

test('a pasted picture is read into the board-setup editor', {
  skip: missing.length ? `needs ${missing}` : false,
}, async () => {
  mkdirSync(SHOTS, { recursive: true });
  const truth = JSON.parse(readFileSync(join(FIXTURES, 'truth.json'), 'utf8'));
  const expected = named(toRecognizedBoard({ layout: truth.find((t) => t.file === PHOTO).layout }).board);

  // Served slowly (64 KiB every 20 ms), so the download's progress can be seen.
  const origin = await startContentOrigin({ port: ORIGIN_PORT, slow: true });
  const x = await startXvfb();
  const { home } = seedProfile('corvessa-photo-');
  const tmp = join(home, 'tmp');
  mkdirSync(tmp);
  const app = await launchApp({
    home,
    env: { CORVESSA_CA_FILE: origin.caFile, QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display, TMPDIR: tmp },
  });
  const shot = (name) => app.page.screenshot({ path: join(SHOTS, `${name}.png`) });
  const dialogText = () =>
    app.page.evaluate(() => document.querySelector('[data-testid="photo.dialog"]')?.textContent ?? '');
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1100, height: 820 });
    await page.goto('corvessa://app/board-setup');
    await byId(page, 'board-setup.photo').click();
    await byId(page, 'photo.paste').waitFor({ timeout: 15000 });
    assert.match(await dialogText(), /The first use downloads recognition models/);
    await shot('1-start');

    // Text only on the clipboard.
    const note = join(home, 'note.txt');
    spawnSync('sh', ['-c', `printf 'not a picture' > '${note}'`]);
    setClipboard(x.display, note);
    await page.keyboard.press('Control+V');
    await byId(page, 'photo.error').waitFor({ timeout: 15000 });
    assert.match(await dialogText(), /No image on the clipboard/);
    await shot('2-clipboard-empty');

    // A picture without a board: cropped, sent, and answered "no board".
    setClipboard(x.display, join(FIXTURES, NO_BOARD), 'image/jpeg');
    const firstPicture = await pasteUntil(page, (ms) => pictureShown(page, null, ms), 'the first picture');
    assert.equal(stagingFolders(tmp).length, 1, 'the pasted picture is staged');
    await byId(page, 'photo.crop.done').click();
    // The models are not here yet: the dialog says so once bytes arrive.
    await waitUntil(
      page,
      () =>
        /Downloading recognition models… \d+%/.test(
          document.querySelector('[data-testid="photo.dialog"]')?.textContent ?? '',
        ),
      null,
      'the download progress',
      60000,
    );
    await shot('3-downloading');
    await waitUntil(
      page,
      () => /No board found/.test(document.querySelector('[data-testid="photo.error"]')?.textContent ?? ''),
      null,
      'the no-board message',
      60000,
    );
    await byId(page, 'photo.cropper').waitFor();
    await shot('4-no-board');

    // The board picture, pasted over the crop view.
    setClipboard(x.display, join(FIXTURES, PHOTO), 'image/jpeg');
    await pasteUntil(page, (ms) => pictureShown(page, firstPicture, ms), 'the board picture');
    assert.equal(await byId(page, 'photo.error').count(), 0, 'a new picture clears the message');
    await shot('5-crop');
    await byId(page, 'photo.crop.done').click();
    await byId(page, 'photo.dialog').waitFor({ state: 'detached', timeout: 60000 });
    await shot('6-editor');

    assert.deepEqual(await drawnPieces(page), expected);
    assert.deepEqual(stagingFolders(tmp), [], 'the staged pictures are deleted when the dialog closes');
  } finally {
    await app.close().catch(() => {});
    x.stop();
    await origin.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
