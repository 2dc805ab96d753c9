import test from 'node:test';
import assert from 'node:assert/strict';
import {
  appendComment,
  clampTreePath,
  cleanInfoText,
  commentAtPly,
  compactGameInfo,
  countTreeMoves,
  extendPathMainline,
  formatPlayers,
  mainlineFromTree,
  mainlinePath,
  treeChoicesAt,
  treeNodeAtPly,
  treePathKey,
  tryParseUci,
  uciPathFromTree,
  userBookItemSubtitle,
  validateRawTree,
  withNodeComment,
  type MoveTreeNode,
  type RawMoveNode,
} from './importTree';
import { initialBoard } from './board';

const n = (uci: string, children: MoveTreeNode[] = [], comment?: string): MoveTreeNode =>
  comment ? { uci, children, comment } : { uci, children };

// 1. h2e2 h9g7 (1... h7e7 2. h0g2) 2. h0g2 ; or 1. c3c4
const TREE: MoveTreeNode[] = [
  n('h2e2', [n('h9g7', [n('h0g2', [], 'main end')], 'knight'), n('h7e7', [n('h0g2')])]),
  n('c3c4'),
];

test('walking the move tree', () => {
  assert.deepEqual(mainlineFromTree(TREE), ['h2e2', 'h9g7', 'h0g2']);
  assert.deepEqual(mainlinePath(TREE), [0, 0, 0]);
  assert.deepEqual(mainlineFromTree([]), []);
  assert.deepEqual(
    treeChoicesAt(TREE, []).map((x) => x.uci),
    ['h2e2', 'c3c4'],
  );
  assert.deepEqual(
    treeChoicesAt(TREE, [0]).map((x) => x.uci),
    ['h9g7', 'h7e7'],
  );
  assert.deepEqual(treeChoicesAt(TREE, [0, 5]), []);
  assert.deepEqual(extendPathMainline(TREE, [0], 1), [0, 1, 0]);
  assert.deepEqual(extendPathMainline(TREE, [0], 7), [0]);
  assert.deepEqual(extendPathMainline(TREE, [3, 0], 0), []);
  assert.deepEqual(uciPathFromTree(TREE, [0, 1, 0, 4]), ['h2e2', 'h7e7', 'h0g2']);
  assert.deepEqual(clampTreePath(TREE, [0, 1, 9]), [0, 1]);
  assert.equal(countTreeMoves(TREE), 6);
  assert.equal(treePathKey([0, 1, 0]), '0.1.0');
  assert.equal(treePathKey([]), '');
  assert.deepEqual(tryParseUci('h2e2'), { from: { col: 7, row: 2 }, to: { col: 4, row: 2 } });
  assert.equal(tryParseUci('h2'), null);
});

test('comments along a path', () => {
  assert.equal(treeNodeAtPly(TREE, [0, 0, 0], 0), undefined);
  assert.equal(treeNodeAtPly(TREE, [0, 0, 0], 2)?.uci, 'h9g7');
  assert.equal(treeNodeAtPly(TREE, [0, 0], 5)?.uci, 'h9g7'); // ply beyond the path stops at its end
  assert.equal(treeNodeAtPly(TREE, [0, 7], 2), undefined);
  assert.equal(commentAtPly(TREE, [0, 0, 0], 0, '  opening \r\n'), 'opening');
  assert.equal(commentAtPly(TREE, [0, 0, 0], 2), 'knight');
  assert.equal(commentAtPly(TREE, [0, 0, 0], 1), undefined);
});

test('cleaning game information', () => {
  const cases: [unknown, string | undefined][] = [
    ['  a\r\nb\rc\u0000 ', 'a\nb\nc'],
    ['-', undefined],
    ['?', undefined],
    ['*', undefined],
    ['   ', undefined],
    [undefined, undefined],
    [42, undefined],
  ];
  for (const [input, out] of cases) assert.equal(cleanInfoText(input as string), out, JSON.stringify(input));

  assert.deepEqual(compactGameInfo({ event: '?', red: ' A ', black: '' }), { red: 'A' });
  assert.equal(compactGameInfo({ event: '-', site: '*' }), undefined);
  assert.deepEqual(Object.keys(compactGameInfo({ openingComment: 'c', result: '1-0', event: 'e' })!), [
    'event',
    'result',
    'openingComment',
  ]);

  assert.equal(formatPlayers({ red: 'A', black: 'B' }), 'A \u2013 B');
  assert.equal(formatPlayers({ black: 'B' }), 'B');
  assert.equal(formatPlayers({}), undefined);
  assert.equal(userBookItemSubtitle({ red: 'A', black: 'B', date: '1999' }), 'A \u2013 B · 1999');
  assert.equal(userBookItemSubtitle({ date: '?' }), undefined);

  assert.equal(appendComment(' a ', 'b'), 'a\nb');
  assert.equal(appendComment(undefined, ' b '), 'b');
  assert.equal(appendComment('-', undefined), undefined);
  const node = n('h2e2');
  assert.equal(withNodeComment(node, '  '), node);
  assert.deepEqual(withNodeComment(node, ' x '), { uci: 'h2e2', children: [], comment: 'x' });
  assert.equal(node.comment, undefined);
});

test('a raw tree is replayed from the root: a bad move goes with its subtree, its siblings stay', () => {
  const sq = (uci: string) => ({ col: uci.charCodeAt(0) - 97, row: Number(uci[1]) });
  const raw = (uci: string | null, children: RawMoveNode[] = [], comment?: string): RawMoveNode => ({
    from: uci ? sq(uci.slice(0, 2)) : null,
    to: uci ? sq(uci.slice(2)) : null,
    children,
    comment,
  });
  const tree = validateRawTree(initialBoard(), 'red', [
    raw('h2e2', [
      raw('h9g7', [raw('h0g2')]),
      raw('a0a5', [raw('h9g7')]), // a red chariot while black is to move
      raw(null), // not squares at all
      raw('h7e7', [raw('b0c2', [], ' c ')]),
    ]),
    raw('e0e2'), // a king jumping two squares
    raw('b2b9'), // the cannon takes the horse over the cannon
  ]);
  assert.deepEqual(tree, [n('h2e2', [n('h9g7', [n('h0g2')]), n('h7e7', [n('b0c2', [], 'c')])]), n('b2b9')]);
});
