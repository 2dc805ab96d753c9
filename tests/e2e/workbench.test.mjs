// The board-setup editor and the saved positions on the real application:
// a position set up by hand, refused while the kings face each other, saved
// into a new group; after a restart it is opened again from the saved
// positions, in the editor and then in play against the engine.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { byId, clickSquare, drawnPieces, hintReady, waitUntil } from './page.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = process.env.CORVESSA_SHOTS || join(ROOT, 'build', 'screenshots');

const trayPiece = (page, side, name) => byId(page, `piece-tray-${side}`).getByRole('button', { name, exact: true });
const errorText = (page) => byId(page, 'board-setup.error').innerText();

// The position the test sets up: the red king beside its file, a red rook
// and a black pawn across the river.
const SET_UP = ['black_king@4,9', 'black_pawn@2,3', 'red_king@3,0', 'red_rook@0,0'].sort();

test('a position set up by hand, saved into a new group, reopened after a restart and played', async () => {
  const { home, kv } = seedProfile('corvessa-workbench-');
  mkdirSync(SHOTS, { recursive: true });
  try {
    let app = await launchApp({ home });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1100, height: 800 }).catch(() => {});
      await page.goto('corvessa://app/');
      await byId(page, 'home.entry.setup-board').click();
      await byId(page, 'aso.screen.board-setup').waitFor({ timeout: 30000 });
      assert.deepEqual(await drawnPieces(page), ['black_king@4,9', 'red_king@4,0']);

      // The new board has only the kings, facing each other.
      await byId(page, 'board-setup.play').click();
      assert.match(await errorText(page), /kings face each other/);

      // A red advisor dropped on black's advisor point is refused with its reason.
      await trayPiece(page, 'red', 'Advisor').click();
      await clickSquare(page, 'd9');
      assert.match(await errorText(page), /other side’s advisor square/);
      // The advisor's five points are marked while it is chosen.
      await page.screenshot({ path: join(SHOTS, 'board-setup-refused.png') });
      await trayPiece(page, 'red', 'Advisor').click();

      // King aside, a rook from the tray, a black pawn across the river.
      await clickSquare(page, 'e0');
      await clickSquare(page, 'd0');
      await trayPiece(page, 'red', 'Rook').click();
      await clickSquare(page, 'a0');
      await trayPiece(page, 'red', 'Rook').click();
      await trayPiece(page, 'black', 'Pawn').click();
      await clickSquare(page, 'c3');
      await trayPiece(page, 'black', 'Pawn').click();
      assert.deepEqual(await drawnPieces(page), SET_UP);
      assert.equal(await byId(page, 'board-setup.error').count(), 0);
      await page.screenshot({ path: join(SHOTS, 'board-setup.png') });

      // Save into a new group.
      await byId(page, 'board-setup.save').click();
      await byId(page, 'board-setup.save-name').fill('Rook against pawn');
      await byId(page, 'group-pick.new').click();
      await byId(page, 'group-pick.new-name').fill('Endgames');
      await page.screenshot({ path: join(SHOTS, 'board-setup-save.png') });
      await byId(page, 'board-setup.save-confirm').click();
      await page.getByText('Update saved position').first().waitFor();
      // The narrow layout: one column of board, tools, trays and actions.
      await page.setViewportSize({ width: 560, height: 1000 }).catch(() => {});
      await page.waitForTimeout(500);
      await page.screenshot({ path: join(SHOTS, 'board-setup-narrow.png') });
      await page.setViewportSize({ width: 1100, height: 800 }).catch(() => {});
      // The record reaches the host's key-value file.
      let record = null;
      for (let i = 0; i < 100 && !record; i++) {
        const stored = await app.invoke('kv_get', { key: 'saved-positions' });
        if (stored.ok && stored.value?.includes('Rook against pawn')) record = JSON.parse(stored.value);
        else await page.waitForTimeout(100);
      }
      assert.ok(record, 'the saved record in the key-value store');
      assert.equal(record.version, 4);
      assert.equal(record.state.groups[0].title, 'Endgames');
      assert.deepEqual(
        record.state.positions.map((p) => [p.title, p.groupId, p.fen]),
        [['Rook against pawn', record.state.groups[0].id, '4k4/9/9/9/9/9/2p6/9/9/R2K5 w - - 0 1']],
      );
    } finally {
      await app.close();
    }
    assert.match(readFileSync(join(kv, 'saved-positions.json'), 'utf8'), /Rook against pawn/);

    app = await launchApp({ home });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1100, height: 800 }).catch(() => {});
      await page.goto('corvessa://app/saved-positions');
      await page.getByText('Endgames').first().waitFor({ timeout: 30000 });
      await page.getByText('Rook against pawn').first().waitFor();
      // A subgroup made from the group's card shows inside it.
      await page.getByRole('button', { name: 'Create subgroup' }).click();
      await page.getByText('Under “Endgames”').waitFor();
      await byId(page, 'saved-positions.group-name').fill('Rook endings');
      await byId(page, 'saved-positions.group-save').click();
      await page.getByText('Subgroups', { exact: true }).waitFor();
      await page.getByText('1 positions · 1 subgroups').waitFor();
      // The dialog fades out.
      await page.waitForTimeout(500);
      await page.screenshot({ path: join(SHOTS, 'saved-positions.png') });

      // Opened in the editor, it is the saved board, linked to its record.
      await page.getByRole('button', { name: 'Open to edit: Rook against pawn' }).click();
      await byId(page, 'aso.screen.board-setup').waitFor();
      await waitUntil(
        page,
        () => document.body.innerText.includes('Update saved position'),
        null,
        'the saved position in the editor',
      );
      assert.deepEqual(await drawnPieces(page), SET_UP);

      // Play it against the engine from the saved positions.
      await page.goBack();
      await page.getByRole('button', { name: 'Play', exact: true }).first().click();
      await byId(page, 'aso.play.setup').waitFor({ timeout: 30000 });
      await byId(page, 'play.level.Easy').click();
      await byId(page, 'aso.play.start').click();
      await byId(page, 'aso.board').waitFor();
      assert.deepEqual(await drawnPieces(page), SET_UP);
      await waitUntil(page, hintReady, null, 'the engine to be ready', 60000);
      await clickSquare(page, 'a0');
      await clickSquare(page, 'a8');
      // The engine replies with a black move: the black king or pawn moves.
      await waitUntil(
        page,
        () => document.querySelector('[data-testid="play.hint"]')?.getAttribute('aria-disabled') === 'true',
        null,
        'the engine thinking',
      );
      await waitUntil(page, hintReady, null, 'the reply', 60000);
      const after = await drawnPieces(page);
      assert.ok(after.includes('red_rook@0,8'), after.join(' '));
      const black = after.filter((p) => p.startsWith('black_'));
      assert.notDeepEqual(black, ['black_king@4,9', 'black_pawn@2,3']);
      await page.screenshot({ path: join(SHOTS, 'saved-position-play.png') });
    } finally {
      await app.close();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
