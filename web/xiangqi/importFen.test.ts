import test from 'node:test';
import assert from 'node:assert/strict';
import { parseImportFens, splitFenLines, titleFromFileName, titlesForFileFens } from './importFen';

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR';

test('splitting lines', () => {
  assert.deepEqual(splitFenLines(' a \r\n\r\n# note\n  #x\nb\n'), ['a', 'b']);
});

test('a FEN list: valid lines kept, bad ones counted', () => {
  const text = [
    `${START} w - - 0 1`,
    '',
    '# a remark',
    `${START} b`,
    '4k4/9/9/9/9/9/9/9/4R4/3K5', // no side: black is in check, so black moves
    'rnbakabnr/9/9/9/9/9/9/9/9/3K5 w', // few red pieces, still a position
    '9/9/9/9/9/9/9/9/9/4K4 w', // no black king
    '4k4/9/9/9/9/9/9/9/9/3KK4 w', // two red kings
    '4k4/9/9/9/9/9/9/9/9/4K4 w', // kings facing
    '4k4/9/9/9/9/9/9/9/4R4/3K5 w', // red to move with black in check: red would take the king
    'xyz',
  ].join('\r\n');
  const batch = parseImportFens(text);
  assert.deepEqual(
    batch.ok.map((p) => p.fen),
    [
      `${START} w - - 0 1`,
      `${START} b - - 0 1`,
      '4k4/9/9/9/9/9/9/9/4R4/3K5 b - - 0 1',
      'rnbakabnr/9/9/9/9/9/9/9/9/3K5 w - - 0 1',
    ],
  );
  assert.equal(batch.invalidCount, 5);
  assert.equal(batch.ok[0].board[0][4]?.type, 'Tg');
});

test('titles from file names', () => {
  const cases: [string, string][] = [
    ['folder/sub\\Openings.fen', 'Openings'],
    [' a.b.txt ', 'a.b'],
    ['.fen', '.fen'],
    ['dir/', 'FEN'],
    ['', 'FEN'],
  ];
  for (const [name, title] of cases) assert.equal(titleFromFileName(name), title, name);
  assert.deepEqual(titlesForFileFens('x/End.fen', 3), ['End (1)', 'End (2)', 'End (3)']);
  assert.deepEqual(titlesForFileFens('End.fen', 1), ['End']);
  assert.deepEqual(titlesForFileFens('End.fen', 0), []);
});
