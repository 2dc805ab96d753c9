import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  compareImportNames,
  draftItemsFromImportRows,
  groupPathFromWebRelativePath,
  isImportablePositionFile,
  rowsFromImportFile,
  rowsFromImportFiles,
  sortFolderFiles,
  type ImportFile,
} from './userBookImport';
import { buildUserBook } from './userBooks';
import { writeCbl, writeCbr } from '../../tests/unit/importFileWriters';

const REAL = join(__dirname, '..', '..', 'tests', 'fixtures', 'real-files');
const real = (path: string) => new Uint8Array(readFileSync(join(REAL, path)));
const text = (s: string) => new TextEncoder().encode(s);
const START_FEN = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';

/** A picked file as the folder chooser gives it: its name, its path from the picked folder's parent, its bytes. */
function picked(relativePath: string, bytes: Uint8Array) {
  const name = relativePath.split('/').pop()!;
  return {
    name,
    relativePath,
    size: bytes.length,
    readBytes: async () => bytes,
    groupPath: groupPathFromWebRelativePath(relativePath),
  };
}

/** The whole import as the add-book screen runs it, down to the new book. */
async function importFolder(files: ReturnType<typeof picked>[]) {
  const sorted = sortFolderFiles(files);
  if (sorted.length === 0) return { reason: 'empty' as const };
  const outcome = await rowsFromImportFiles(sorted, 'empty');
  if (!outcome.ok) return { reason: outcome.reason };
  const drafts = draftItemsFromImportRows(outcome.rows);
  const built = buildUserBook(drafts.defaultTitle ?? 'Untitled book', drafts.items, 1_000);
  assert.ok(built);
  return { ...built, invalidCount: outcome.invalidCount };
}

const TWO_GAMES = `[Red "A"]\n\n1. h2e2 h9g7 *\n\n[Black "B"]\n\n1. c3c4 *\n`;

test('natural name order', () => {
  const table: [string, string, '<' | '=' | '>'][] = [
    ['2.xqf', '10.xqf', '<'],
    ['game2', 'game', '<'],
    ['7', '007', '<'],
    ['007', '7', '>'],
    ['a', 'B', '<'],
    ['Ván', 'van', '='],
    ['  x1 ', 'x1', '='],
    ['', 'a', '<'],
    ['', '1', '>'],
    ['ch1-10', 'ch1-9', '>'],
    ['99999999999999999999', '100000000000000000000', '<'],
    ['b', 'a10', '>'],
  ];
  for (const [a, b, want] of table) {
    const c = compareImportNames(a, b);
    const got = c < 0 ? '<' : c > 0 ? '>' : '=';
    assert.equal(got, want, `${a} vs ${b}`);
  }
  assert.deepEqual(['10.xqf', 'game', '2.xqf', 'game2', '1.xqf'].sort(compareImportNames), [
    '1.xqf',
    '2.xqf',
    '10.xqf',
    'game2',
    'game',
  ]);
});

test('group paths from relative paths', () => {
  const table: [string, string[]][] = [
    ['Openings/Central/01.xqf', ['Openings', 'Central']],
    ['Openings\\Central\\01.xqf', ['Openings', 'Central']],
    ['Openings/01.xqf', ['Openings']],
    ['01.xqf', []],
    ['', []],
    [' Openings / / Central /01.xqf', ['Openings', 'Central']],
    ['/Openings//01.xqf', ['Openings']],
  ];
  for (const [path, want] of table) assert.deepEqual(groupPathFromWebRelativePath(path), want, path);
});

test('file filter by ending, any letter case', () => {
  for (const name of ['a.xqf', 'B.PGN', 'c.Cbl', 'd.cbr ', 'e.fen', 'f.TXT'])
    assert.ok(isImportablePositionFile(name), name);
  for (const name of ['a.docx', 'pgn', 'a.xqf.bak', '']) assert.ok(!isImportablePositionFile(name), name);
});

test('a folder of two XQF files in a subfolder and a PGN file of two games', async () => {
  const book = await importFolder([
    picked('Openings/10.pgn', text(TWO_GAMES)),
    picked('Openings/Central/02.xqf', real('xqf/walker-test_5_variations.v18.xqf')),
    picked('Openings/notes.docx', text('not a game')),
    picked('Openings/Central/01.xqf', real('xqf/walker-BadMoveTest1.v10.xqf')),
  ]);
  assert.ok('book' in book);
  assert.equal(book.book.title, 'Openings');
  assert.deepEqual(
    book.items.map((i) => [i.title, i.chapterPath, i.sortIndex]),
    [
      // XQF games carry their own titles (the second says "untitled" in its own words).
      ['砍瓜切菜 vs. 金松擂台', ['Central'], 0],
      ['无标题', ['Central'], 1],
      ['10 (1)', undefined, 2],
      ['10 (2)', undefined, 3],
    ],
  );
  assert.equal(book.items[0].uciMoves?.length, 43);
  assert.ok(book.items[1].moveTree!.length >= 1);
  assert.deepEqual(book.items[2].uciMoves, ['h2e2', 'h9g7']);
  assert.equal(book.invalidCount, 0);
});

test('two single files make a book without chapters, named after the first game with an event or the first file', async () => {
  const outcome = await rowsFromImportFiles(
    [
      { name: 'a.xqf', readBytes: async () => real('xqf/walker-test1.v10.xqf') },
      { name: 'b.cbr', readBytes: async () => real('cbr/walker-test.cbr') },
    ],
    'read',
  );
  assert.ok(outcome.ok);
  const drafts = draftItemsFromImportRows(outcome.rows);
  assert.equal(drafts.defaultTitle, outcome.rows.find((r) => r.gameInfo?.event)?.gameInfo?.event ?? 'a');
  assert.deepEqual(
    drafts.items.map((d) => d.chapterPath),
    [undefined, undefined],
  );
});

test('a CBL file picked alone gives its games the chapter of its file name', async () => {
  const file = { name: 'Endgames.cbl', readBytes: async () => real('cbl/walker-1989-longhua-35.cbl') };
  const result = await rowsFromImportFile(file);
  assert.ok(result.rows.length > 30);
  // Rows of no known file take the first game's event; picked as the add-book
  // screen picks it, the book is named after the file.
  assert.equal(draftItemsFromImportRows(result.rows).defaultTitle, '1989年龙化杯象棋名师邀请赛');
  const outcome = await rowsFromImportFiles([file], 'read');
  assert.ok(outcome.ok);
  const drafts = draftItemsFromImportRows(outcome.rows);
  assert.equal(drafts.defaultTitle, 'Endgames');
  assert.ok(drafts.items.every((d) => d.chapterPath?.length === 1 && d.chapterPath[0] === 'Endgames'));
});

test('a FEN list with three good lines and one bad one', async () => {
  const fens = [
    'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1',
    '3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1',
    '4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1',
    '3k5/9/9/9/9/9/9/9/4R4/4K4 w - - 0 1',
  ];
  const result = await rowsFromImportFile({ name: 'Endgames.txt', readBytes: async () => text(fens.join('\r\n')) });
  assert.deepEqual(
    result.rows.map((r) => [r.title, r.uciMoves, r.moveTree]),
    [
      ['Endgames (1)', undefined, undefined],
      ['Endgames (2)', undefined, undefined],
      ['Endgames (3)', undefined, undefined],
    ],
  );
  assert.equal(result.invalidCount, 1);
});

test('a folder holding only other documents is empty; unreadable files count as invalid', async () => {
  assert.deepEqual(await importFolder([picked('Docs/a.docx', text('x')), picked('Docs/b.odt', text('y'))]), {
    reason: 'empty',
  });
  const bad = await rowsFromImportFiles(
    [
      { name: 'broken.xqf', readBytes: async () => text('garbage') },
      { name: 'empty.fen', readBytes: async () => text('  \n ') },
      { name: 'gone.pgn', readBytes: async () => Promise.reject(new Error('file vanished')) },
    ],
    'read',
  );
  assert.deepEqual(bad, {
    ok: false,
    reason: 'none_valid',
    invalidCount: 3,
    tooLarge: 0,
    problem: { kind: 'not_recognized', name: 'broken.xqf' },
  });
  assert.deepEqual(await rowsFromImportFiles([], 'read'), { ok: false, reason: 'read' });
});

test('imports are bounded: oversized files are not read, and too many games refuse the import', async () => {
  let reads = 0;
  const huge: ImportFile = {
    name: 'huge.xqf',
    size: 64 * 1024 * 1024,
    readBytes: async () => {
      reads++;
      return new Uint8Array(0);
    },
  };
  const one = await rowsFromImportFile(huge);
  assert.deepEqual(one, {
    rows: [],
    invalidCount: 1,
    tooLarge: true,
    problem: { kind: 'too_large', name: 'huge.xqf' },
  });
  assert.equal(reads, 0);
  const mixed = await rowsFromImportFiles(
    [huge, { name: 'ok.xqf', readBytes: async () => real('xqf/walker-test1.v10.xqf') }],
    'read',
  );
  assert.ok(mixed.ok && mixed.rows.length === 1 && mixed.invalidCount === 1 && mixed.tooLarge === 1);
  const many = await rowsFromImportFiles(
    [{ name: 'g.pgn', readBytes: async () => text(TWO_GAMES.repeat(3)) }],
    'read',
    5,
  );
  assert.deepEqual(many, { ok: false, reason: 'too_many' });
});

test('a book of picked files is named after its one file, else the first event, else the first file', () => {
  const row = (fileName: string, event?: string) => ({
    id: 'imp-x',
    title: 't',
    fen: 'f',
    board: [],
    fileName,
    ...(event !== undefined ? { gameInfo: { event } } : {}),
  });
  const cases: [string, unknown[], string | undefined][] = [
    ['one file of two games', [row('Club 2024.pgn', 'Round 1'), row('Club 2024.pgn', 'Round 2')], 'Club 2024'],
    ['two files, the second game has an event', [row('a.xqf'), row('b.pgn', ' Final ')], 'Final'],
    ['two files, no events', [row('first.xqf', ' '), row('second.xqf')], 'first'],
    ['rows of unknown files', [{ ...row(''), fileName: undefined }], undefined],
  ];
  for (const [name, rows, want] of cases) {
    assert.equal(draftItemsFromImportRows(rows as never).defaultTitle, want, name);
  }
});

test('drafts drop the shared root and keep a CBL file chapter after the folders', () => {
  const row = (title: string, groupPath?: string[], fileChapter?: string) => ({
    id: 'imp-x',
    title,
    fen: 'f',
    board: [],
    ...(groupPath ? { groupPath } : {}),
    ...(fileChapter ? { fileChapter } : {}),
  });
  const drafts = draftItemsFromImportRows([
    row(' a ', ['Root', 'Sub', ' '], 'Lib'),
    row('b', [' Root ']),
    row('c', ['Root', 'Other', 'Deep']),
  ]);
  assert.equal(drafts.defaultTitle, 'Root');
  assert.deepEqual(
    drafts.items.map((d) => [d.title, d.chapterPath]),
    [
      ['a', ['Sub', 'Lib']],
      ['b', undefined],
      ['c', ['Other', 'Deep']],
    ],
  );
  // Two different roots: nothing is shared, every folder stays.
  const mixed = draftItemsFromImportRows([row('a', ['A']), row('b', ['B'])]);
  assert.equal(mixed.defaultTitle, undefined);
  assert.deepEqual(
    mixed.items.map((d) => d.chapterPath),
    [['A'], ['B']],
  );
});

test('a file that gives nothing says why, not "no valid FEN" for all of them', async () => {
  const utf16 = (s: string, bom: boolean) => {
    const out = new Uint8Array((bom ? 2 : 0) + s.length * 2);
    if (bom) out.set([0xff, 0xfe]);
    for (let i = 0; i < s.length; i++) out[(bom ? 2 : 0) + i * 2] = s.charCodeAt(i);
    return out;
  };
  const noise = Uint8Array.from({ length: 3000 }, (_, i) => (i * 7919 + 13) % 256);
  const cases: [string, ImportFile, string | null][] = [
    ['empty file', { name: 'a.pgn', readBytes: async () => new Uint8Array(0) }, 'empty'],
    ['blank text', { name: 'a.fen', readBytes: async () => text('  \n ') }, 'empty'],
    ['past the size bound', { name: 'a.pgn', size: 1e9, readBytes: async () => new Uint8Array(1) }, 'too_large'],
    ['noise named .txt', { name: 'a.txt', readBytes: async () => noise }, 'not_recognized'],
    ['noise named .pgn', { name: 'a.pgn', readBytes: async () => noise }, 'not_recognized'],
    ['noise named .cbr', { name: 'a.cbr', readBytes: async () => noise }, 'not_recognized'],
    ['text that is no FEN', { name: 'a.txt', readBytes: async () => text('hello there\nnot a board') }, 'no_valid_fen'],
    ['PGN text without games', { name: 'a.pgn', readBytes: async () => text('[Event "x"]\n') }, 'no_games'],
    // UTF-16 without its byte-order mark is recognised and read like any text.
    ['UTF-16 FEN without a BOM', { name: 'a.fen', readBytes: async () => utf16(`${START_FEN}\n`, false) }, null],
    ['UTF-16 FEN with a BOM', { name: 'a.fen', readBytes: async () => utf16(`${START_FEN}\n`, true) }, null],
  ];
  for (const [what, file, kind] of cases) {
    const result = await rowsFromImportFile(file);
    assert.equal(result.problem?.kind ?? null, kind, what);
    assert.equal(result.rows.length > 0, kind === null, what);
  }
});

test('a large library is read in slices: the page gets pauses and hears how far the reading has come', async () => {
  const game = writeCbr({ fen: START_FEN.split(' ')[0] });
  const bytes = writeCbl({ name: 'Lib', records: Array.from({ length: 400 }, () => game), index: false });
  const shares: number[] = [];
  let pauses = 0;
  const result = await rowsFromImportFile(
    { name: 'Big.cbl', readBytes: async () => bytes },
    {
      pause: async () => {
        pauses++;
      },
      onProgress: (share) => shares.push(share),
      sliceMs: 0,
    },
  );
  assert.equal(result.rows.length, 400);
  assert.ok(pauses > 0);
  assert.equal(shares.at(-1), 1);
  // Without a way to pause, the same rows in one go.
  assert.equal((await rowsFromImportFile({ name: 'Big.cbl', readBytes: async () => bytes })).rows.length, 400);
});
