import test from 'node:test';
import assert from 'node:assert/strict';
import { currentSlideIndex } from './slides';

test('the current introduction slide is the first one at least 60 % visible', () => {
  const cases: [number, number][] = [
    [0, 0],
    [390, 0], // slide 0 shows 61 %
    [400, 0], // exactly 60 % still counts
    [410, -1], // mid-swipe: neither slide qualifies
    [700, 1],
    [1000, 1],
    [3000, 3],
  ];
  for (const [offset, expected] of cases) assert.equal(currentSlideIndex(offset, 1000, 4), expected, String(offset));
  assert.equal(currentSlideIndex(100, 0, 4), 0);
});
