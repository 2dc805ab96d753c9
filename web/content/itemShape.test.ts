import test from 'node:test';
import assert from 'node:assert/strict';
import type { Cuc, MoveRow } from '../xiangqi/cuc';
import { twoFootnotesItem } from '../xiangqi/testkit/items';
import { loadCucOrNull, peekCuc, setBookDataClient, type BookDataClient } from './dataClientPort';
import { ITEM_LIMITS, InvalidItemError, checkItemIdentity, checkItemShape } from './itemShape';

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
const row = (step: number): MoveRow => ({ step, red: 'P2-5', black: 'M8.7' });
const item = (extra: Record<string, unknown> = {}, moves: unknown[] = [row(1)]) =>
  ({ id: 1, initialFen: START, title: 'x', mainline: { label: 'm', endsAtFigure: 1, moves }, ...extra }) as unknown;

/** Footnotes nested `depth` deep, built without recursion. */
function nested(depth: number): unknown {
  let footnotes: unknown[] | undefined;
  for (let i = 0; i < depth; i++)
    footnotes = [{ id: 'a', atStep: 1, moves: [row(1)], ...(footnotes ? { footnotes } : {}) }];
  return item({ mainline: { label: 'm', endsAtFigure: 1, moves: [{ ...row(1), footnotes: ['a'] }], footnotes } });
}

test('sound items pass as they are', () => {
  for (const value of [
    twoFootnotesItem(3),
    item(),
    item({ cuoc: [{ mainline: { label: 'r', moves: [] } }] }),
    nested(8),
  ]) {
    assert.equal(checkItemShape(value), value);
  }
});

test('items that would take the reader down, or that no reader can show, are refused', () => {
  const cases: [string, unknown][] = [
    ['not an object', [1, 2]],
    ['null', null],
    ['rows that are null', item({}, [null])],
    ['rows that are lists', item({}, [[1, 'P2-5']])],
    ['a row whose step is text', item({}, [{ step: '1', red: 'P2-5', black: null }])],
    ['a row whose move is a number', item({}, [{ step: 1, red: 5, black: null }])],
    ['a row whose comment is an object', item({}, [{ ...row(1), comment: { x: 1 } }])],
    [
      'squares off the board',
      item({}, [
        {
          ...row(1),
          redFromTo: [
            [9, 0],
            [4, 0],
          ],
        },
      ]),
    ],
    [
      'thirty thousand rows',
      item(
        {},
        Array.from({ length: 30_000 }, (_, i) => row(i + 1)),
      ),
    ],
    [
      'many lines that add up past the bound',
      item({
        methods: Array.from({ length: 10 }, (_, i) => ({
          id: i,
          label: 'C',
          firstMove: 'P2-5',
          moves: Array.from({ length: 900 }, (_, k) => row(k + 1)),
        })),
      }),
    ],
    ['footnotes a thousand deep', nested(1000)],
    ['a text past its bound', item({ description: 'x'.repeat(ITEM_LIMITS.maxTextLength + 1) })],
    ['no main line', { id: 1, initialFen: START }],
    ['a main line without rows', item({ mainline: { label: 'm' } })],
    ['an id that is text', item({ id: '1' })],
    ['rounds that are not a list', item({ cuoc: { mainline: {} } })],
    ['two red kings', item({ initialFen: 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2K2C1/9/RNBAKABNR w - - 0 1' })],
    ['no kings', item({ initialFen: '9/9/9/9/9/9/9/9/9/9 w - - 0 1' })],
    ['eleven ranks', item({ initialFen: `${START.split(' ')[0]}/9 w - - 0 1` })],
    ['no side to move', item({ initialFen: START.split(' ')[0] })],
  ];
  for (const [what, value] of cases) {
    assert.throws(() => checkItemShape(value), InvalidItemError, what);
  }
});

test('a record naming another item or book than the one asked for is refused', () => {
  const cuc = twoFootnotesItem(5);
  assert.doesNotThrow(() => checkItemIdentity(cuc, { id: 5, bookKey: 'vkr' }));
  assert.throws(() => checkItemIdentity(cuc, { id: 6, bookKey: 'vkr' }), InvalidItemError);
  const named = { ...cuc, bookKey: 'sat-pha:x' } as Cuc;
  assert.doesNotThrow(() => checkItemIdentity(named, { id: 5, bookKey: 'sat-pha:x' }));
  assert.throws(() => checkItemIdentity(named, { id: 5, bookKey: 'vkr' }), InvalidItemError);
});

test('the item reader refuses a damaged record at load and never hands it out from memory', async (t) => {
  const files = new Map<string, unknown>([
    ['good', twoFootnotesItem(1)],
    [
      'huge',
      item(
        {},
        Array.from({ length: 30_000 }, (_, i) => row(i + 1)),
      ),
    ],
    ['elsewhere', twoFootnotesItem(2)],
  ]);
  const client: BookDataClient = {
    loadEncryptedCuc: async (path) => files.get(path),
    peekEncryptedCuc: (path) => files.get(path),
    loadEncryptedText: async () => '',
    itemEncPath: () => '',
    xqipuEncPath: () => '',
    commentOverlayEncPath: () => '',
  };
  setBookDataClient(client);
  t.after(() => setBookDataClient(null));
  assert.equal((await loadCucOrNull('good', 1, { id: 1 }))?.id, 1);
  await assert.rejects(loadCucOrNull('huge', 1, { id: 1 }), InvalidItemError);
  await assert.rejects(loadCucOrNull('elsewhere', 1, { id: 1 }), InvalidItemError);
  assert.equal(peekCuc('huge', 1, { id: 1 }), null);
  assert.equal(peekCuc('elsewhere', 1, { id: 1 }), null);
  assert.equal(peekCuc('good', 1, { id: 1 })?.id, 1);
});
