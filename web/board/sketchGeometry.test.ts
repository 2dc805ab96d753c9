import test from 'node:test';
import assert from 'node:assert/strict';
import {
  addSketch,
  continuedSketchIndex,
  dragPreview,
  hitSketchBodyIndex,
  hitSketchNumberIndex,
  isDoubleTap,
  removeSketch,
  sketchLabelRect,
  toggleSquare,
} from './sketchGeometry';

const cell = 50;
const px = (col: number) => 25 + col * cell;
const py = (row: number) => 475 - row * cell;
const sq = (col: number, row: number) => ({ col, row });

test('sketch badge sits near the head, or on the point for a zero-length sketch', () => {
  // From (1,0) to (1,4): upward arrow of 200 px, end at (75, 275). Back 26.6 − 9 = 17.6 px towards the start.
  const r = sketchLabelRect({ from: sq(1, 0), to: sq(1, 4) }, px, py, cell);
  assert.ok(Math.abs(r.left + r.width / 2 - 75) < 1e-9);
  assert.ok(Math.abs(r.top + r.height / 2 - (275 + 17.6)) < 1e-9);
  assert.equal(r.width, 25);
  assert.equal(r.height, 21);
  const dot = sketchLabelRect({ from: sq(2, 2), to: sq(2, 2) }, px, py, cell);
  assert.deepEqual([dot.left + dot.width / 2, dot.top + dot.height / 2], [px(2), py(2)]);
});

test('sketch hit tests, latest sketch first', () => {
  const sketches = [
    { from: sq(0, 0), to: sq(0, 5) }, // vertical on the left edge
    { from: sq(0, 2), to: sq(4, 2) }, // horizontal, crossing the first at (0,2)
  ];
  const b0 = sketchLabelRect(sketches[0], px, py, cell);
  const cases: [string, 'number' | 'body', number, number, number | null][] = [
    ['badge centre', 'number', b0.left + 12, b0.top + 10, 0],
    ['just inside the grown badge', 'number', b0.left - 3.9, b0.top, 0],
    ['outside the grown badge', 'number', b0.left - 4.1, b0.top, null],
    ['shaft of the first sketch', 'body', px(0) + 10, py(1), 0],
    ['shaft too far to the side', 'body', px(0) + 10.6, py(1), null],
    ['crossing point goes to the later sketch', 'body', px(0), py(2), 1],
    ['near the head is not body', 'body', px(0), py(5) + 5, null],
  ];
  for (const [name, kind, x, y, want] of cases) {
    const got =
      kind === 'number'
        ? hitSketchNumberIndex(x, y, sketches, px, py, cell)
        : hitSketchBodyIndex(x, y, sketches, px, py, cell);
    assert.equal(got, want, name);
  }
  // A sketch to its own square has no body.
  assert.equal(hitSketchBodyIndex(px(3), py(3), [{ from: sq(3, 3), to: sq(3, 3) }], px, py, cell), null);
});

test('double taps by time and distance', () => {
  const first = { t: 1000, x: 100, y: 100 };
  const cases: [string, { t: number; x: number; y: number }, boolean][] = [
    ['400 ms and 20 units apart', { t: 1400, x: 112, y: 116 }, true],
    ['exactly 450 ms and 36 units', { t: 1450, x: 136, y: 100 }, true],
    ['500 ms apart', { t: 1500, x: 100, y: 100 }, false],
    ['too far apart', { t: 1100, x: 137, y: 100 }, false],
    ['clock went backwards', { t: 900, x: 100, y: 100 }, false],
  ];
  for (const [name, tap, want] of cases) assert.equal(isDoubleTap(first, tap), want, name);
  assert.equal(isDoubleTap(null, first), false);
});

test('sketch and mark lists', () => {
  const a = sq(1, 1);
  const b = sq(2, 3);
  assert.deepEqual(addSketch([], a, b), [{ from: a, to: b }]);
  const same: readonly { from: typeof a; to: typeof a }[] = [];
  assert.equal(addSketch(same, a, sq(1, 1)), same, 'a stroke back onto its start adds nothing');
  const list = [
    { from: a, to: b },
    { from: b, to: a },
  ];
  assert.deepEqual(removeSketch(list, 0), [{ from: b, to: a }]);
  for (const bad of [-1, 2, 0.5]) assert.equal(removeSketch(list, bad), list);
  assert.deepEqual(toggleSquare(toggleSquare([], a), b), [a, b]);
  assert.deepEqual(toggleSquare([a, b], sq(1, 1)), [b]);
  assert.equal(continuedSketchIndex(list, sq(2, 3)), 0);
  assert.equal(continuedSketchIndex(list, sq(5, 5)), -1);
  assert.deepEqual(dragPreview(a, null), { from: a, to: a });
  assert.deepEqual(dragPreview(a, b), { from: a, to: b });
});
