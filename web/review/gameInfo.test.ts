import test from 'node:test';
import assert from 'node:assert/strict';
import { gameInfoRows } from './gameInfo';

const t = (key: string) => `<${key}>`;

test('game information rows: fixed order, known results named, empty fields left out', () => {
  const table: [Parameters<typeof gameInfoRows>[0], string[]][] = [
    [undefined, []],
    [{ date: '?', event: ' ' }, []],
    [
      { red: 'A', black: 'B', date: '1999', event: 'Cup', site: 'X', round: '3', result: '1-0' },
      ['players=A \u2013 B', 'date=1999', 'event=Cup', 'site=X', 'round=3', 'result=<gameReview.resultRed>'],
    ],
    [{ black: 'B', result: '0-1' }, ['players=B', 'result=<gameReview.resultBlack>']],
    [{ result: '1/2-1/2' }, ['result=<gameReview.resultDraw>']],
    [{ result: 'abandoned' }, ['result=abandoned']],
  ];
  for (const [info, want] of table) {
    const rows = gameInfoRows(info, t).map((r) => `${r.labelKey.replace('gameReview.', '')}=${r.value}`);
    assert.deepEqual(rows, want, JSON.stringify(info));
  }
});
