import test from 'node:test';
import assert from 'node:assert/strict';
import { hostChooser, pickImportFiles, pickImportFolder } from './userBookPicker';

const PGN = '[Event "Club final"]\n\n1. h2e2 h9g7 *\n';

/** A host whose dialog answers `picked` and whose files hold `contents`, recording every call. */
function fakeHost(picked: unknown, contents: string[]) {
  const calls: { cmd: string; args: unknown }[] = [];
  const call = (async (cmd: string, args?: unknown) => {
    calls.push({ cmd, args });
    if (cmd === 'dialog_pick_import_files') return picked;
    if (cmd === 'dialog_read_picked_file') {
      const { index } = args as { index: number };
      return new TextEncoder().encode(contents[index]).buffer;
    }
    throw new Error(`unexpected ${cmd}`);
  }) as never;
  return { calls, choose: hostChooser(call) };
}

test('a dialog closed without a choice is a cancel at once, and nothing is read', async () => {
  for (const pick of [pickImportFiles, pickImportFolder]) {
    const host = fakeHost(null, []);
    assert.deepEqual(await pick(host.choose, 'Choose'), { ok: false, reason: 'cancelled' });
    assert.deepEqual(
      host.calls.map((c) => c.cmd),
      ['dialog_pick_import_files'],
    );
  }
});

test('picked files are read through the host by their number in the pick', async () => {
  const host = fakeHost(
    [
      { name: 'a.pgn', relativePath: 'a.pgn', size: PGN.length },
      { name: 'b.pgn', relativePath: 'b.pgn', size: PGN.length },
    ],
    [PGN, PGN],
  );
  const outcome = await pickImportFiles(host.choose, 'Choose files');
  assert.equal(outcome.ok, true);
  assert.equal(outcome.ok && outcome.rows.length, 2);
  assert.deepEqual(host.calls[0], { cmd: 'dialog_pick_import_files', args: { mode: 'files', title: 'Choose files' } });
  assert.deepEqual(
    host.calls.slice(1).map((c) => c.args),
    [{ index: 0 }, { index: 1 }],
  );
});

test('a picked folder keeps its subfolders as chapters and skips what is not a game', async () => {
  const host = fakeHost(
    [
      { name: 'notes.docx', relativePath: 'Games/notes.docx', size: 3 },
      { name: '1.pgn', relativePath: 'Games/Central/1.pgn', size: PGN.length },
    ],
    ['not', PGN],
  );
  const outcome = await pickImportFolder(host.choose);
  assert.ok(outcome.ok);
  assert.deepEqual(outcome.rows[0].groupPath, ['Games', 'Central']);
  assert.equal(host.calls[0].args && (host.calls[0].args as { mode: string }).mode, 'folder');
  assert.deepEqual(
    host.calls.slice(1).map((c) => c.args),
    [{ index: 1 }],
  );
});
