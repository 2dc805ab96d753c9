import test from 'node:test';
import assert from 'node:assert/strict';
import { CHOICE_ARROW_COLORS, choiceArrowColor } from './colors';

test('choices take the arrow colours in order, the first again after the last', () => {
  const seven = Array.from({ length: 7 }, (_, i) => choiceArrowColor(i));
  assert.deepEqual(seven, [...CHOICE_ARROW_COLORS, CHOICE_ARROW_COLORS[0]]);
  assert.equal(new Set(CHOICE_ARROW_COLORS).size, CHOICE_ARROW_COLORS.length, 'neighbouring choices differ');
});
