// Personal books on the real application: a folder of real game files (XQF in
// a subfolder, a CBL library, a PGN game and a document that is not a game)
// picked in the folder chooser (the host's real dialog, in a window on a
// virtual display, answered by typing as a person would) becomes one book with its
// chapters; an item with variations is read in the book reader, a branch
// entered, and reading it writes only the small last-item record; paging goes
// to the next item of the chapter. A second book made from one picked file
// goes away with its last item, moves and all. A book stored by an older
// version (every item's moves inside the one record) opens with its moves and
// is stored anew with them apart. Screenshots land in build/screenshots/user-books.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp } from './app.mjs';
import { readKv, seedProfile, waitKv } from './profile.mjs';
import { byId, waitUntil } from './page.mjs';
import { answerDialog, startDisplay, waitForDialog, xdotool } from './display.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const REAL = join(ROOT, 'tests', 'fixtures', 'real-files');
const SHOTS = join(ROOT, 'build', 'screenshots', 'user-books');

async function shot(page, name) {
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

/** The key-value files holding a book's moves. */
const movesFiles = (kv, bookId) =>
  readdirSync(kv).filter((f) => f.startsWith(`user-book-moves.${bookId}.`) && f.endsWith('.json'));

const statusOf = () => document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label') ?? null;

/** A folder like a user's: "Collection/Central/01.xqf, 02.xqf", "Collection/Endgames.cbl", a PGN game and a stray document. */
function makeCollection() {
  const base = mkdtempSync(join(tmpdir(), 'corvessa-collection-'));
  const folder = join(base, 'Collection');
  mkdirSync(join(folder, 'Central'), { recursive: true });
  copyFileSync(join(REAL, 'xqf', 'walker-test_5_variations.v18.xqf'), join(folder, 'Central', '01.xqf'));
  copyFileSync(join(REAL, 'xqf', 'walker-BadMoveTest1.v10.xqf'), join(folder, 'Central', '02.xqf'));
  copyFileSync(join(REAL, 'cbl', 'walker-1989-longhua-35.cbl'), join(folder, 'Endgames.cbl'));
  copyFileSync(join(REAL, 'pgn', 'wukong-game_uci.iccs.pgn'), join(folder, '10.pgn'));
  writeFileSync(join(folder, 'notes.docx'), 'not a game');
  return { base, folder };
}

test('personal books: import a folder, read an item with a variation, delete the last item', {
  timeout: 300000,
}, async (t) => {
  mkdirSync(SHOTS, { recursive: true });
  const { home, kv } = seedProfile('corvessa-userbooks-');
  const { base, folder } = makeCollection();
  let app;
  let screen;
  // The folders go once the program has closed: it writes its web profile until then.
  t.after(async () => {
    await app?.close();
    screen?.stop();
    rmSync(home, { recursive: true, force: true });
    rmSync(base, { recursive: true, force: true });
  });
  screen = await startDisplay();
  app = await launchApp({ home, env: { QT_QPA_PLATFORM: 'xcb', DISPLAY: screen.display } });
  const { page } = app;
  await page.setViewportSize({ width: 1200, height: 820 }).catch(() => {});
  let bookId;

  await t.test('closing the chooser without a choice ends the import there and then', async () => {
    await byId(page, 'home.entry.add-book').click();
    await byId(page, 'userBook.add.files').waitFor();
    await byId(page, 'userBook.add.files').click();
    await waitForDialog(screen.display);
    xdotool(screen.display, 'key', 'Escape');
    // The dialog's own answer, not a guess after the window's focus comes back.
    await waitUntil(
      page,
      () => !document.querySelector('[data-testid="userBook.add.busy"]'),
      null,
      'the add-book screen ready again',
      1500,
    );
    await page.goBack();
  });

  await t.test('a picked folder becomes one book with its chapters', async () => {
    await byId(page, 'home.entry.add-book').click();
    await byId(page, 'userBook.add.folder').waitFor();
    await shot(page, 'add-book');
    await byId(page, 'userBook.add.folder').click();
    await answerDialog(screen.display, folder);
    await byId(page, 'userBook.catalog').waitFor({ timeout: 30000 });
    const state = await waitKv(kv, 'user-books', (s) => (s.books ?? []).length === 1, 'the new book stored');
    bookId = state.books[0].id;
    assert.equal(state.books[0].title, 'Collection');
    const paths = state.items.map((i) => (i.chapterPath ?? []).join('/'));
    // Natural order of names: 01, 02 (in Central), 10.pgn, then the CBL's games in their own chapter.
    assert.deepEqual(paths.slice(0, 3), ['Central', 'Central', '']);
    assert.ok(paths.slice(3).length > 30 && paths.slice(3).every((p) => p === 'Endgames'), paths.join(','));
    const root = await byId(page, 'userBook.catalog.root').textContent();
    assert.match(root, /Collection/);
    assert.match(root, /2 chapters · \d+ problems/);
    // The record holds what the catalogue shows; the moves are in their own part.
    assert.ok(state.items.every((i) => !i.uciMoves && !i.moveTree));
    assert.deepEqual(movesFiles(kv, bookId), [`user-book-moves.${bookId}.0.json`]);
    await shot(page, 'catalog-closed');
  });

  let firstId;
  await t.test('an item with variations reads in the book reader; only the small record is written', async () => {
    await byId(page, 'userBook.folder.Central').click();
    const items = readKv(kv, 'user-books').state.items;
    firstId = items[0].id;
    await shot(page, 'catalog-open');
    const before = readFileSync(join(kv, 'user-books.json'), 'utf8');
    const beforeTime = statSync(join(kv, 'user-books.json')).mtimeMs;
    await byId(page, `userBook.item.${firstId}`).click();
    await waitUntil(page, () => document.querySelector('[data-testid="reader.status"]') !== null, null, 'the reader');
    const last = await waitKv(
      kv,
      'user-books-last-item',
      (s) => s.lastItemByBook?.[bookId] === firstId,
      'the last item',
    );
    assert.ok(JSON.stringify(last).length < 1000);
    // Step along the main line until the first fork offers its branches.
    for (let i = 0; i < 12 && (await page.locator('[data-testid^="reader.chip."]').count()) < 2; i++) {
      await page.keyboard.press('ArrowRight');
      await page.waitForTimeout(150);
    }
    assert.ok((await page.locator('[data-testid^="reader.chip."]').count()) >= 2, await page.evaluate(statusOf));
    await shot(page, 'reader-fork');
    await page.keyboard.press('2');
    await waitUntil(
      page,
      (want) =>
        (document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label') ?? '').includes(want),
      '"footnoteId"',
      'a branch entered',
    );
    await shot(page, 'reader-branch');
    assert.equal(readFileSync(join(kv, 'user-books.json'), 'utf8'), before, 'reading rewrote the large record');
    assert.equal(statSync(join(kv, 'user-books.json')).mtimeMs, beforeTime);
  });

  await t.test('paging goes to the next item of the same chapter', async () => {
    const secondId = readKv(kv, 'user-books').state.items[1].id;
    await byId(page, 'reader.pager.next').click();
    await waitKv(kv, 'user-books-last-item', (s) => s.lastItemByBook?.[bookId] === secondId, 'the next item read');
    await shot(page, 'reader-next');
    // The game's review is one press away, not only by its address.
    await byId(page, 'reader.reviewGame').click();
    await byId(page, 'aso.screen.game-review').waitFor({ timeout: 20000 });
    assert.match(page.url(), new RegExp(`userBookItemId=${secondId}`));
    await page.goBack();
    await byId(page, 'reader.status').waitFor();
  });

  await t.test('back in the catalogue the last item read is marked', async () => {
    const secondId = readKv(kv, 'user-books').state.items[1].id;
    await page.goBack();
    await waitUntil(
      page,
      (id) => document.querySelector(`[data-testid="userBook.item.${id}"]`)?.getAttribute('aria-current') === 'true',
      secondId,
      'the last item marked',
    );
    await shot(page, 'catalog-last-item');
  });

  await t.test('the book can be renamed from its catalogue', async () => {
    await byId(page, 'userBookRename.open').click();
    await byId(page, 'userBookRename.field').fill('  Club games ');
    await byId(page, 'userBookRename.save').click();
    await waitKv(
      kv,
      'user-books',
      (s) => s.books.find((b) => b.id === bookId)?.title === 'Club games',
      'the new title',
    );
    assert.match(await byId(page, 'userBook.catalog.root').textContent(), /Club games/);
  });

  await t.test('a book made from one picked file goes with its last item', async () => {
    await page.goto('corvessa://app/add-book');
    await byId(page, 'userBook.add.files').waitFor();
    const one = join(base, 'single.xqf');
    copyFileSync(join(REAL, 'xqf', 'walker-test1.v10.xqf'), one);
    await byId(page, 'userBook.add.files').click();
    await answerDialog(screen.display, one);
    await byId(page, 'userBook.catalog').waitFor({ timeout: 30000 });
    const state = await waitKv(kv, 'user-books', (s) => (s.books ?? []).length === 2, 'the second book stored');
    const single = state.books[0];
    assert.equal(single.title, 'single');
    const item = state.items.find((i) => i.bookId === single.id);
    assert.equal(movesFiles(kv, single.id).length, 1);
    await page.goto('corvessa://app/');
    await byId(page, `home.userBook.${single.id}`).waitFor();
    await shot(page, 'home-two-books');
    await byId(page, `home.userBook.${single.id}`).click();
    await byId(page, `userBook.item.${item.id}.delete`).click();
    await page.locator('[role="alert"]').getByText('Delete position', { exact: true }).click();
    await byId(page, 'aso.screen.home').waitFor();
    await waitKv(kv, 'user-books', (s) => s.books.length === 1 && s.books[0].id === bookId, 'the single book gone');
    await waitUntil(
      page,
      (id) => !document.querySelector(`[data-testid="home.userBook.${id}"]`),
      single.id,
      'the row gone from home',
    );
    const end = Date.now() + 15000;
    while (movesFiles(kv, single.id).length > 0 && Date.now() < end) await page.waitForTimeout(100);
    assert.deepEqual(movesFiles(kv, single.id), [], "the removed book's moves left behind");
    assert.equal(movesFiles(kv, bookId).length, 1);
    await byId(page, `home.userBook.${bookId}`).waitFor();
    await shot(page, 'home-after-delete');
  });

  await t.test('game review reads a personal-book item with its game information', async () => {
    const game = readKv(kv, 'user-books').state.items.find((i) => i.gameInfo?.red === 'LIU DaHua');
    await page.goto(`corvessa://app/game-review?userBookItemId=${game.id}`);
    await byId(page, 'review.gameInfo').waitFor({ timeout: 30000 });
    const card = await byId(page, 'review.gameInfo').textContent();
    assert.match(card, /LIU DaHua \u2013 LIU YiCi/);
    assert.match(card, /Chinese National Champion 1956/);
    // The game's moves, read from the book's moves part.
    assert.equal(await byId(page, 'review.ply').textContent(), '0/95');
    await shot(page, 'review-game-info');
  });
});

test('a book stored by an older version opens with its moves and is stored anew, moves apart', {
  timeout: 120000,
}, async () => {
  const { home, kv } = seedProfile('corvessa-userbooks-old-');
  const items = [
    { id: 'uitem-a', uciMoves: ['h2e2', 'h9g7', 'h0g2'] },
    {
      id: 'uitem-b',
      uciMoves: ['b2e2'],
      gameInfo: { red: 'Red', black: 'Black', openingComment: 'Before the first move' },
    },
  ].map((m, i) => ({ bookId: 'ubook-old', title: `Game ${i + 1}`, fen: '', sortIndex: i, createdAt: i, ...m }));
  writeFileSync(
    join(kv, 'user-books.json'),
    JSON.stringify({
      state: { books: [{ id: 'ubook-old', title: 'Old book', createdAt: 1, updatedAt: 1 }], items, lastItemByBook: {} },
      version: 3,
    }),
  );
  const app = await launchApp({ home });
  try {
    const { page } = app;
    await byId(page, 'home.userBook.ubook-old').waitFor({ timeout: 30000 });
    const record = await waitKv(
      kv,
      'user-books',
      (s) => s.items?.every((i) => !i.uciMoves),
      'the record without moves',
    );
    assert.deepEqual(record.items[1].gameInfo, { red: 'Red', black: 'Black' });
    assert.deepEqual(movesFiles(kv, 'ubook-old'), ['user-book-moves.ubook-old.0.json']);
    // Both items read their moves from the part.
    for (const [id, moves] of [
      ['uitem-a', 3],
      ['uitem-b', 1],
    ]) {
      await page.goto(`corvessa://app/user-book/ubook-old/${id}`);
      await waitUntil(
        page,
        (want) =>
          (document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label') ?? '').endsWith(want),
        `/${moves}`,
        `${id} with its ${moves} moves`,
      );
    }
    // Removing the book takes its moves too.
    await page.goto('corvessa://app/');
    await byId(page, 'home.userBook.ubook-old.delete').click();
    await page.locator('[role="alert"]').getByText('Delete book', { exact: true }).click();
    await waitKv(kv, 'user-books', (s) => s.books.length === 0, 'the book gone');
    const end = Date.now() + 15000;
    while (movesFiles(kv, 'ubook-old').length > 0 && Date.now() < end) await page.waitForTimeout(100);
    assert.deepEqual(movesFiles(kv, 'ubook-old'), []);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
});
