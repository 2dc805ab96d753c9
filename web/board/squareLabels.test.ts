import test from 'node:test';
import assert from 'node:assert/strict';
import { boardFromFen } from '../xiangqi/board';
import { squareAccessibilityLabel, type Translate } from './squareLabels';
import en from '../../assets/i18n/en.json';

// A small stand-in for i18next over the English dictionary.
const t: Translate = (key, options = {}) => {
  const text = key.split('.').reduce<unknown>((o, k) => (o as Record<string, unknown>)?.[k], en.ui);
  return String(text).replace(/\{\{(\w+)\}\}/g, (_, name) => String(options[name]));
};

test('square labels read side, piece, file and rank, then selection or a legal move', () => {
  const board = boardFromFen('4k4/9/9/9/9/9/9/9/9/3KR4 w');
  const cases: [
    string,
    { col: number; row: number },
    { col: number; row: number } | null,
    { col: number; row: number }[],
    string,
  ][] = [
    ['red rook', { col: 4, row: 0 }, null, [], 'Red Rook, file 5, rank 10'],
    ['black king on the far rank', { col: 4, row: 9 }, null, [], 'Black King, file 5, rank 1'],
    ['empty square', { col: 0, row: 0 }, null, [], 'Empty square, file 1, rank 10'],
    [
      'selected wins over legal',
      { col: 4, row: 0 },
      { col: 4, row: 0 },
      [{ col: 4, row: 0 }],
      'Red Rook, file 5, rank 10, selected',
    ],
    [
      'legal target',
      { col: 4, row: 5 },
      { col: 4, row: 0 },
      [{ col: 4, row: 5 }],
      'Empty square, file 5, rank 5, legal move',
    ],
  ];
  for (const [name, sq, sel, legal, want] of cases)
    assert.equal(squareAccessibilityLabel(sq, board, sel, legal, t), want, name);
});
