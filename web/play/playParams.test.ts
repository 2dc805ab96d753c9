import assert from 'node:assert/strict';
import { test } from 'node:test';
import { itemPlayHref, playModeFromParams } from './playParams';

test('itemPlayHref', () => {
  const cases: [Parameters<typeof itemPlayHref>, string][] = [
    [['vkr', 5], '/play?book=vkr&id=5'],
    [['qtb:5-6', 100], '/play?book=qtb-5-6&id=100'],
    [['sat-pha:lien-tuong-sat', 3, 'Bài 3 & co'], '/play?book=sat-pha-lien-tuong-sat&id=3&title=B%C3%A0i+3+%26+co'],
    [['vkr', 5, ''], '/play?book=vkr&id=5'],
  ];
  for (const [args, want] of cases) assert.equal(itemPlayHref(...args), want, args.join(' '));
});

test('playModeFromParams', () => {
  const fen = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
  const cases: [Parameters<typeof playModeFromParams>[0], unknown][] = [
    [
      { fen, book: 'vkr', id: '3' },
      { kind: 'fen', fen },
    ],
    [
      { fen: '  ', book: 'vkr', id: '3' },
      { kind: 'book', segment: 'vkr', id: 3 },
    ],
    [
      { book: 'qtb-5-6', id: '100' },
      { kind: 'book', segment: 'qtb-5-6', id: 100 },
    ],
    [{ book: 'vkr', id: 'abc' }, { kind: 'free' }],
    [{ book: 'vkr', id: '' }, { kind: 'free' }],
    [{ book: 'vkr' }, { kind: 'free' }],
    [{ id: '3' }, { kind: 'free' }],
    [{}, { kind: 'free' }],
  ];
  for (const [params, want] of cases) assert.deepEqual(playModeFromParams(params), want, JSON.stringify(params));
});
