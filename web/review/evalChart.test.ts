import test from 'node:test';
import assert from 'node:assert/strict';
import {
  clampEvalCp,
  evalAreaPaths,
  evalChartPoints,
  evalLinePath,
  evalToY,
  insertZeroCrossings,
  plyFromX,
  plyToX,
} from './evalChart';

test('values clamp to the cap and mates to the full cap', () => {
  const cases: [number, number][] = [
    [0, 0],
    [300, 300],
    [800, 800],
    [5000, 800],
    [-5000, -800],
    [28999, 800],
    [30000, 800],
    [-29999, -800],
  ];
  for (const [cp, clamped] of cases) assert.equal(clampEvalCp(cp), clamped, `clamp ${cp}`);
  for (const cp of [800, 5000, 30000]) assert.equal(evalToY(cp, 64), 2);
  assert.equal(evalToY(-800, 64), 62);
  assert.equal(evalToY(0, 64), 32);
});

test('plies and x positions', () => {
  assert.equal(plyToX(1, 3, 200), 100);
  assert.equal(plyToX(0, 1, 200), 100);
  const cases: [number, number, number, number][] = [
    [200, 200, 3, 2],
    [999, 200, 3, 2],
    [-5, 200, 3, 0],
    [49, 200, 3, 0],
    [50, 200, 3, 1],
    [100, 0, 3, 0],
    [100, 200, 1, 0],
  ];
  for (const [x, width, count, ply] of cases)
    assert.equal(plyFromX(x, width, count), ply, `x ${x} w ${width} n ${count}`);
});

test('paths for [0, 300, -300] on 200 × 64', () => {
  const points = evalChartPoints([0, 300, -300], 200, 64);
  assert.deepEqual(points, [
    { x: 0, y: 32, ply: 0 },
    { x: 100, y: 20.75, ply: 1 },
    { x: 200, y: 43.25, ply: 2 },
  ]);
  assert.equal(evalLinePath(points), 'M 0.00 32.00 L 100.00 20.75 L 200.00 43.25');
  assert.deepEqual(insertZeroCrossings(points, 32)[2], { x: 150, y: 32, ply: 1 });
  assert.deepEqual(evalAreaPaths(points, 32), {
    red: ['M 0.00 32.00 L 0.00 32.00 L 100.00 20.75 L 150.00 32.00 L 150.00 32.00 Z'],
    black: ['M 150.00 32.00 L 150.00 32.00 L 200.00 43.25 L 200.00 32.00 Z'],
  });
});

test('unknown values leave gaps but keep the spacing; flat lines give no area', () => {
  const points = evalChartPoints([100, null, null, -100, null], 400, 64);
  assert.deepEqual(
    points.map((p) => [p.x, p.ply]),
    [
      [0, 0],
      [300, 3],
    ],
  );
  assert.deepEqual(evalChartPoints([], 100, 64), []);
  assert.deepEqual(evalChartPoints([1, 2], 0, 64), []);
  assert.equal(evalLinePath([]), '');
  assert.deepEqual(evalAreaPaths(evalChartPoints([0, 0, 0], 100, 64), 32), { red: [], black: [] });
  // Two separate red humps split by a touch of the midline.
  const humps = evalAreaPaths(evalChartPoints([200, 0, 200], 100, 64), 32);
  assert.equal(humps.red.length, 2);
  assert.equal(humps.black.length, 0);
});
