import test from 'node:test';
import assert from 'node:assert/strict';
import { mainlineFromTree, type MoveTreeNode } from './importTree';
import { moveLineMainMoves, moveTreeFromLine, moveTreeToLine } from './moveLine';

// Keeps an empty comment: the line must give back exactly what it was given.
const n = (uci: string, children: MoveTreeNode[] = [], comment?: string): MoveTreeNode =>
  comment === undefined ? { uci, children } : { uci, children, comment };

test('a move tree written as a line reads back the same, and its own moves are the main line', () => {
  const cases: [string, MoveTreeNode[], unknown][] = [
    ['empty', [], []],
    ['one line', [n('h2e2', [n('h9g7', [n('h0g2')])])], ['h2e2', 'h9g7', 'h0g2']],
    [
      'comments, an empty one kept',
      [n('h2e2', [n('h9g7', [], '')], 'Centre')],
      ['h2e2', { c: 'Centre' }, 'h9g7', { c: '' }],
    ],
    [
      'alternatives at the first move',
      [n('h2e2', [n('h9g7')]), n('b2e2'), n('c3c4', [n('c6c5')])],
      ['h2e2', ['b2e2'], ['c3c4', 'c6c5'], 'h9g7'],
    ],
    [
      "a variation with variations of its own, and a comment on a variation's move",
      [n('h2e2', [n('h9g7', [n('h0g2')]), n('b9c7', [n('b0c2')], 'Also'), n('h7e7', [n('b0c2'), n('h0g2')])])],
      ['h2e2', 'h9g7', ['b9c7', { c: 'Also' }, 'b0c2'], ['h7e7', 'b0c2', ['h0g2']], 'h0g2'],
    ],
  ];
  for (const [name, tree, line] of cases) {
    assert.deepEqual(moveTreeToLine(tree), line, name);
    const stored = JSON.parse(JSON.stringify(line));
    assert.deepEqual(moveTreeFromLine(stored), tree, name);
    assert.deepEqual(moveLineMainMoves(stored), mainlineFromTree(tree), name);
  }
  // Stored text of the wrong shape gives what can be read.
  assert.deepEqual(moveTreeFromLine('h2e2'), []);
  assert.deepEqual(moveLineMainMoves('h2e2'), []);
  assert.deepEqual(moveTreeFromLine([{ c: 'no move yet' }, 7, null, 'h2e2', { c: 3 }]), [n('h2e2')]);
});
