import test from 'node:test';
import assert from 'node:assert/strict';
import type { StackFrame } from '../xiangqi/lineTree';
import {
  buildVariantTree,
  flattenVariantTree,
  itemKey,
  methodHasVariants,
  orderedFootnoteRefs,
  stackStartsWith,
  variantFirstMove,
} from './variantTree';
import { twoFootnotesItem, variantsItem } from '../xiangqi/testkit/items';

const MAIN: StackFrame = { type: 'main' };
const label = (l: string) => `Branch ${l}`;
const root = (frames: StackFrame[]) => ({ frames, halfStep: 1, label: 'root', firstMove: null, children: [] });

test('the tree nests every variant under the line it leaves', () => {
  const item = variantsItem();
  const tree = buildVariantTree(item, 0, root([MAIN]), label);
  const rows = flattenVariantTree(tree).map((r) => [
    r.depth,
    r.index,
    r.node.label,
    r.node.firstMove?.text ?? null,
    itemKey(r.node),
  ]);
  const v1 = item.mainline.footnotes![1].variants![0];
  assert.deepEqual(rows, [
    [0, 0, 'root', null, '{"type":"main"}'],
    [
      1,
      0,
      'Branch 1',
      v1.moves[0].red,
      '{"type":"main"}/{"type":"footnote","footnoteId":"v"}/{"type":"variant","label":"1"}',
    ],
    [
      2,
      0,
      'Branch 1',
      v1.footnotes![0].variants![0].moves[0].red,
      itemKey({
        frames: [
          MAIN,
          { type: 'footnote', footnoteId: 'v' },
          { type: 'variant', label: '1' },
          { type: 'footnote', footnoteId: 'x' },
          { type: 'variant', label: '1' },
        ],
      }),
    ],
    [
      2,
      1,
      'Branch 2',
      v1.footnotes![0].variants![1].moves[0].red,
      itemKey({
        frames: [
          MAIN,
          { type: 'footnote', footnoteId: 'v' },
          { type: 'variant', label: '1' },
          { type: 'footnote', footnoteId: 'x' },
          { type: 'variant', label: '2' },
        ],
      }),
    ],
    [
      1,
      1,
      'Branch 2',
      item.mainline.footnotes![1].variants![1].moves[0].red,
      '{"type":"main"}/{"type":"footnote","footnoteId":"v"}/{"type":"variant","label":"2"}',
    ],
  ]);
  assert.equal(methodHasVariants(item.methods![0]), false);
});

test('footnotes without variants never appear; repeated references count once', () => {
  const item = twoFootnotesItem();
  assert.deepEqual(buildVariantTree(item, 0, root([MAIN]), label).children, []);
  assert.deepEqual(
    orderedFootnoteRefs([
      { step: 1, red: 'a', black: null, footnotes: ['b', 'a'] },
      { step: 2, red: 'x', black: null, footnotes: ['a', 'c'] },
    ]),
    ['b', 'a', 'c'],
  );
});

test('first moves of variants, and stack prefixes', () => {
  assert.deepEqual(variantFirstMove({ label: '1', moves: [{ step: 3, red: null, black: 'M2.3' }] }), {
    text: 'M2.3',
    side: 'black',
  });
  assert.deepEqual(variantFirstMove({ label: '1', moves: [], altMove: 'X1.1' }), { text: 'X1.1', side: 'black' });
  assert.equal(variantFirstMove({ label: '1', moves: [] }), null);
  const fn: StackFrame = { type: 'footnote', footnoteId: 'v' };
  assert.equal(stackStartsWith([MAIN, fn], [MAIN]), true);
  assert.equal(stackStartsWith([MAIN], [MAIN, fn]), false);
  assert.equal(stackStartsWith([{ type: 'method', methodId: 1 }, fn], [MAIN]), false);
});
