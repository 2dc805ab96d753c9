import assert from 'node:assert/strict';
import { test } from 'node:test';
import { cucRound, halfMoveProse, lineResult, type Cuc, type MoveRow } from './cuc';

const line = (label: string) => ({ label, endsAtFigure: 0, moves: [] });
const base: Cuc = { id: 1, initialFen: '', title: 't', mainline: line('main'), methods: [], figureNote: 'fig' };

test('the round a screen works on', () => {
  const two: Cuc = { ...base, cuoc: [{ mainline: line('one') }, { mainline: line('two'), figureNote: 'f2' }] };
  const cases: [string, Cuc, number, string][] = [
    ['index past the end uses the last entry', two, 5, 'two'],
    ['index 0', two, 0, 'one'],
    ['negative index', two, -1, 'one'],
    ['fractional index reads as the first', two, 1.5, 'one'],
    ['empty list counts as absent', { ...base, cuoc: [] }, 3, 'main'],
    ['no list', base, 0, 'main'],
  ];
  for (const [name, cuc, i, want] of cases) assert.equal(cucRound(cuc, i).mainline.label, want, name);
  // The record's own figure note and methods go with its own line, not with a round's.
  assert.equal(cucRound(base).figureNote, 'fig');
  assert.equal(cucRound(two, 0).figureNote, undefined);
});

test('prose after each half-move', () => {
  const row = (extra: Partial<MoveRow>): MoveRow => ({ step: 1, red: 'X1.1', black: 'X9.1', ...extra });
  const cases: [string, MoveRow, string | undefined, string | undefined][] = [
    ['comment alone shows after both halves', row({ comment: 'c' }), 'c', 'c'],
    ['note hides the comment', row({ note: 'n', comment: 'c' }), 'n', undefined],
    ['black note hides the comment', row({ blackNote: 'b', comment: 'c' }), undefined, 'b'],
    ['both notes', row({ note: 'n', blackNote: 'b', comment: 'c' }), 'n', 'b'],
    ['nothing', row({}), undefined, undefined],
  ];
  for (const [name, r, red, black] of cases) {
    assert.equal(halfMoveProse(r, 'red'), red, `${name} (red)`);
    assert.equal(halfMoveProse(r, 'black'), black, `${name} (black)`);
  }
});

test('a line aims at the result of its last row that has one', () => {
  const rows: MoveRow[] = [
    { step: 1, red: 'a', black: 'b', result: 'red-advantage' },
    { step: 2, red: 'a', black: 'b', result: 'red-wins' },
    { step: 3, red: 'a', black: null },
  ];
  assert.equal(lineResult(rows), 'red-wins');
  assert.equal(lineResult([]), undefined);
});
