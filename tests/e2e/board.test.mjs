// The board view on the real application: the settings page's skin picker
// changes the board that the play screen draws, the choice survives a
// restart, and the board image share saves a picture into the downloads
// folder. Screenshots of the board in a few skins, flipped and not, land in
// build/screenshots.
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = process.env.CORVESSA_SHOTS || join(ROOT, 'build', 'screenshots');

const byId = (page, id) => page.locator(`[data-testid="${id}"]`).first();

// The play screen opens on its setup, or on the game left running.
async function openPlayBoard(page) {
  await page.goto('corvessa://app/play');
  await byId(page, 'aso.play.setup').or(byId(page, 'aso.board')).waitFor({ timeout: 30000 });
  if (await byId(page, 'aso.play.setup').isVisible()) await byId(page, 'aso.play.start').click();
  await byId(page, 'aso.board').waitFor({ timeout: 30000 });
}

/** The image files the board shows: its wood and the first piece's skin. */
async function boardImages(page) {
  return page.evaluate(() => {
    const board = document.querySelector('[data-testid="aso.board"]');
    const urls = [...board.querySelectorAll('img')].map((i) => i.getAttribute('src') || '');
    const wood = board.querySelector('[data-testid="board-wood"] img')?.getAttribute('src') ?? '';
    return { wood, pieces: urls.filter((u) => u.includes('/piece-skins/')) };
  });
}

// The page forbids evaluating strings, so conditions are polled from here.
async function until(what, fn, ms = 15000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = await fn();
    if (v) return v;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function waitForImages(page) {
  await until('the board images', () =>
    page.evaluate(() => {
      const imgs = [...document.querySelectorAll('[data-testid="aso.board"] img')];
      return imgs.length > 0 && imgs.every((i) => i.complete && i.naturalWidth > 0);
    }),
  );
}

const shareLabel = (page) =>
  page.evaluate(() => document.querySelector('[data-testid="play.share"]')?.getAttribute('aria-label'));

async function chooseSkins(page, boardSkin, pieceSkin) {
  await page.goto('corvessa://app/explore');
  await byId(page, 'board-skin-picker').waitFor({ timeout: 30000 });
  await byId(page, `board-skin-${boardSkin}`).click();
  await byId(page, `piece-skin-${pieceSkin}`).click();
}

function storedSkins(kv) {
  const file = join(kv, 'board-skin-preference.json');
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
}

test('the skin picker changes the board, and the choice survives a restart', async () => {
  const { home, kv } = seedProfile('corvessa-board-');
  mkdirSync(SHOTS, { recursive: true });
  try {
    let app = await launchApp({ home });
    try {
      const { page } = app;
      await openPlayBoard(page);
      await waitForImages(page);
      const before = await boardImages(page);
      assert.match(before.wood, /pc-board-2\./, 'the default board skin');
      assert.ok(
        before.pieces.length > 0 && before.pieces.every((u) => u.includes('/pc-piece-10/')),
        'the default piece skin',
      );
      await byId(page, 'aso.board').screenshot({ path: join(SHOTS, 'board-default.png') });

      await chooseSkins(page, 'pc-board-8', 'pc-piece-3');
      await until(
        'the stored choice',
        () => storedSkins(kv)?.state?.boardSkin === 'pc-board-8' && storedSkins(kv)?.state?.pieceSkin === 'pc-piece-3',
      );
      assert.deepEqual(storedSkins(kv), { state: { boardSkin: 'pc-board-8', pieceSkin: 'pc-piece-3' }, version: 0 });
      await page.screenshot({ path: join(SHOTS, 'board-skin-picker.png') });

      await openPlayBoard(page);
      await waitForImages(page);
      const after = await boardImages(page);
      assert.match(after.wood, /pc-board-8\./);
      assert.ok(after.pieces.every((u) => u.includes('/pc-piece-3/')));
      await byId(page, 'aso.board').screenshot({ path: join(SHOTS, 'board-pc-board-8.png') });
      await byId(page, 'play.flip').click();
      await page.waitForTimeout(300);
      await byId(page, 'aso.board').screenshot({ path: join(SHOTS, 'board-pc-board-8-flipped.png') });
    } finally {
      await app.close();
    }

    app = await launchApp({ home });
    try {
      const { page } = app;
      await openPlayBoard(page);
      await waitForImages(page);
      const restored = await boardImages(page);
      assert.match(restored.wood, /pc-board-8\./, 'the board skin after a restart');
      assert.ok(
        restored.pieces.every((u) => u.includes('/pc-piece-3/')),
        'the piece skin after a restart',
      );

      // Two more looks for the record: a dark board with its own pieces.
      await chooseSkins(page, 'shark-dark-wood', 'shark-dark-wood');
      await openPlayBoard(page);
      await waitForImages(page);
      await byId(page, 'aso.board').screenshot({ path: join(SHOTS, 'board-shark-dark-wood.png') });
    } finally {
      await app.close();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

test('sharing the board saves a picture into the downloads folder, never over an older one', async () => {
  const { home } = seedProfile('corvessa-board-');
  const downloads = join(home, 'Downloads');
  mkdirSync(downloads, { recursive: true });
  const app = await launchApp({ home });
  try {
    const { page } = app;
    await openPlayBoard(page);
    await waitForImages(page);
    const pngs = () =>
      readdirSync(downloads).filter((n) => n.endsWith('.png') && statSync(join(downloads, n)).size > 0);
    await byId(page, 'play.share').click();
    await until('the downloaded label', async () => (await shareLabel(page)) === 'Board image downloaded', 20000);
    const first = await until('the saved picture', () => (pngs().length === 1 ? pngs() : null));
    // The same title again gets a second name.
    await until('the label back to sharing', async () => (await shareLabel(page)) === 'Share board image');
    await byId(page, 'play.share').click();
    const both = await until('the second picture', () => (pngs().length === 2 ? pngs().sort() : null));
    assert.ok(both.includes(first[0]));
    for (const name of both) {
      const bytes = readFileSync(join(downloads, name));
      assert.equal(bytes.subarray(1, 4).toString(), 'PNG', `${name} is a PNG`);
      assert.doesNotMatch(name, /[\\/:*?"<>|]/);
    }
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});
