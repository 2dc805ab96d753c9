import test from 'node:test';
import assert from 'node:assert/strict';
import type { ChoiceArrow, StackFrame } from '../xiangqi/lineTree';
import {
  bookmarkedKeys,
  branchProgressKey,
  choiceTargetFrames,
  findCatalogItemLocation,
  framesKey,
  isStudiedKeyUnderBranch,
  parseFramesKey,
} from './studyKeys';

const MAIN: StackFrame = { type: 'main' };
const fn = (footnoteId: string): StackFrame => ({ type: 'footnote', footnoteId });
const v = (label: string): StackFrame => ({ type: 'variant', label });

test('frames keys are the stored JSON form, members in order, joined by "/"', () => {
  const cases: [StackFrame[], string][] = [
    [[MAIN], '{"type":"main"}'],
    [[{ type: 'method', methodId: 2 }], '{"type":"method","methodId":2}'],
    [[{ type: 'method', methodId: '2' }], '{"type":"method","methodId":"2"}'],
    [[MAIN, fn('a'), v('1')], '{"type":"main"}/{"type":"footnote","footnoteId":"a"}/{"type":"variant","label":"1"}'],
    // Members given in another order are still written type first.
    [[{ label: 'x', type: 'variant' } as StackFrame], '{"type":"variant","label":"x"}'],
  ];
  for (const [frames, want] of cases) {
    assert.equal(framesKey(frames), want);
    assert.deepEqual(
      parseFramesKey(want),
      frames.map((f) => JSON.parse(JSON.stringify(f))),
    );
  }
  assert.equal(
    branchProgressKey('vkr:12', 0, [MAIN, fn('b')]),
    'vkr:12@0/{"type":"main"}/{"type":"footnote","footnoteId":"b"}',
  );
  assert.deepEqual(parseFramesKey('{"type":"variant","label":"a/b"}/{"type":"main"}'), [v('a/b'), MAIN]);
});

test('stored frames keys that cannot be read back are refused, not thrown', () => {
  for (const bad of [
    '',
    'main',
    '{"type":"main"',
    '{"type":"main"}/',
    '{"type":"branch"}',
    '{"type":"footnote"}',
    '{"type":"main", "x":1}',
    '{ "type":"main"}',
  ]) {
    assert.equal(parseFramesKey(bad), null, bad);
  }
});

test('a key is under a branch when equal to it or continuing it after "/"', () => {
  const branch = branchProgressKey('b:1', 0, [MAIN]);
  const cases: [string, boolean][] = [
    [branch, true],
    [branchProgressKey('b:1', 0, [MAIN, fn('a')]), true],
    [branch + 'x', false],
    [branchProgressKey('b:1', 0, [{ type: 'method', methodId: 1 }]), false],
    [branchProgressKey('b:11', 0, [MAIN]), false],
  ];
  for (const [key, want] of cases) assert.equal(isStudiedKeyUnderBranch(key, branch), want, key);
});

test('the frames a choice leads to', () => {
  const choice = (kind: ChoiceArrow['kind'], rest: Partial<ChoiceArrow>) => ({ kind, label: '', ...rest });
  const cases: [string, StackFrame[], ReturnType<typeof choice>, StackFrame[]][] = [
    [
      'method replaces the stack',
      [MAIN, fn('a')],
      choice('method', { methodId: 3, label: 'Cách 3' }),
      [{ type: 'method', methodId: 3 }],
    ],
    ['footnote is pushed', [MAIN], choice('footnote', { footnoteId: 'b', label: 'b' }), [MAIN, fn('b')]],
    [
      'variant after its footnote',
      [MAIN, fn('a')],
      choice('variant', { footnoteId: 'a', label: '2' }),
      [MAIN, fn('a'), v('2')],
    ],
    [
      'variant replaces a sibling',
      [MAIN, fn('a'), v('1')],
      choice('variant', { footnoteId: 'a', label: '2' }),
      [MAIN, fn('a'), v('2')],
    ],
    ['variant of a new footnote', [MAIN], choice('variant', { footnoteId: 'a', label: '1' }), [MAIN, fn('a'), v('1')]],
  ];
  for (const [name, stack, c, want] of cases) assert.deepEqual(choiceTargetFrames(stack, c), want, name);
});

test('bookmarks newest first; catalogue location of a visit', () => {
  assert.deepEqual(bookmarkedKeys({ 'a:1': 5, 'a:2': 9, 'user-book:x': 7 }), ['a:2', 'user-book:x', 'a:1']);
  const sections = [
    { key: 's1', items: [{ bookKey: 'a', itemId: 1 }] },
    {
      key: 'qtb',
      items: [
        { bookKey: 'qtb:1', itemId: 3 },
        { bookKey: 'qtb:2', itemId: 3 },
      ],
    },
  ];
  assert.deepEqual(findCatalogItemLocation(sections, { itemBookKey: 'qtb:2', itemId: 3 }), {
    sectionIndex: 1,
    itemIndex: 1,
    sectionKey: 'qtb',
  });
  assert.equal(findCatalogItemLocation(sections, { itemBookKey: 'qtb:2', itemId: 4 }), null);
  assert.equal(findCatalogItemLocation(sections, null), null);
});
