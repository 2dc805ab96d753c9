import test from 'node:test';
import assert from 'node:assert/strict';
import { boardImageFileName } from './boardImageFileName';

test('board image file names', () => {
  const seventy = 'abcdefghij'.repeat(7);
  const cases: [string, string | undefined | null, string][] = [
    ['plain title', 'Ván cờ 12', 'Ván cờ 12.png'],
    ['70 characters are cut to 60', seventy, `${seventy.slice(0, 60)}.png`],
    ['dots only', '....', 'the-co.png'],
    ['no title', undefined, 'the-co.png'],
    ['null title', null, 'the-co.png'],
    ['slashes and colons become spaces', 'a/b:c\\d', 'a b c d.png'],
    ['path climbing is flattened', '../../etc/passwd', '.. .. etc passwd.png'],
    ['reserved characters', 'a*b?c"d<e>f|g', 'a b c d e f g.png'],
    ['control characters and new lines', 'x\u0000y\nz\u007f\u0085w', 'x y z w.png'],
    ['runs of white space collapse and trim', '  a \t  b  ', 'a b.png'],
    ['trailing dots removed after the cut', `${'a'.repeat(58)}....x`, `${'a'.repeat(58)}.png`],
  ];
  for (const [name, title, want] of cases) assert.equal(boardImageFileName(title), want, name);
});
