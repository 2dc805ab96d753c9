import test from 'node:test';
import assert from 'node:assert/strict';
import { arrowShape, choiceArrowPoints, choiceLabelKind } from './arrows';

const close = (a: number, b: number, msg: string) => assert.ok(Math.abs(a - b) < 1e-9, `${msg}: ${a} != ${b}`);

test('arrow trimming and thickness by kind', () => {
  // piece 40 → trim 19 at each end
  const cases: [
    string,
    Parameters<typeof arrowShape>,
    { sx: number; ex: number; thickness: number; head: number } | null,
  ][] = [
    ['plain arrow trimmed at both ends', [0, 0, 100, 0, 40, {}], { sx: 19, ex: 81, thickness: 4.5, head: 13.6 }],
    ['hint arrow', [0, 0, 100, 0, 40, { hint: true }], { sx: 19, ex: 81, thickness: 3.75, head: 12.8 }],
    [
      'sketch not trimmed at the start',
      [0, 0, 100, 0, 40, { sketch: true, trimStart: false }],
      { sx: 0, ex: 81, thickness: 5.75, head: 16 },
    ],
    ['too short to leave a shaft', [0, 0, 38, 0, 40, {}], null],
    ['shorter than one unit', [0, 0, 0.5, 0.5, 40, { trimStart: false }], null],
    ['untrimmed start still needs room before the end trim', [0, 0, 19, 0, 40, { trimStart: false }], null],
  ];
  for (const [name, args, want] of cases) {
    const got = arrowShape(...args);
    if (want === null) {
      assert.equal(got, null, name);
      continue;
    }
    assert.ok(got, name);
    close(got.sx, want.sx, name);
    close(got.ex, want.ex, name);
    assert.equal(got.thickness, want.thickness, name);
    close(got.headLength, want.head, name);
  }
  const diag = arrowShape(0, 0, 30, 40, 20)!;
  close(diag.angle, (Math.atan2(40, 30) * 180) / Math.PI, 'angle');
  close(diag.sx, 9.5 * 0.6, 'diagonal start');
  close(diag.ey, 40 - 9.5 * 0.8, 'diagonal end');
});

const px = (col: number) => 25 + col * 50;
const py = (row: number) => 475 - row * 50;

test('choice arrows to the same squares spread perpendicular to themselves', () => {
  const sq = (col: number, row: number) => ({ col, row });
  const vertical = { from: sq(4, 0), to: sq(4, 2) };
  const horizontal = { from: sq(1, 2), to: sq(4, 2) };
  const pts = choiceArrowPoints([vertical, horizontal, vertical, horizontal, vertical], px, py, 50);
  // Three vertical arrows: the middle on the line, the others 7 px (0.14 cell) to either side, across.
  assert.deepEqual(
    [pts[0], pts[2], pts[4]].map((p) => [p.x1 - px(4), p.x2 - px(4), p.y1, p.y2]),
    [
      [-7, -7, py(0), py(2)],
      [0, 0, py(0), py(2)],
      [7, 7, py(0), py(2)],
    ],
  );
  // Two horizontal arrows shift up and down, never along their own line.
  for (const p of [pts[1], pts[3]]) {
    assert.equal(p.x1, px(1));
    assert.equal(p.x2, px(4));
    close(Math.abs(p.y1 - py(2)), 3.5, 'half step across');
    assert.equal(p.y1, p.y2);
  }
  assert.notEqual(pts[1].y1, pts[3].y1);
  // A lone arrow is untouched.
  assert.deepEqual(choiceArrowPoints([horizontal], px, py, 50)[0], { x1: px(1), y1: py(2), x2: px(4), y2: py(2) });
});

test('choice labels naming a method', () => {
  const cases: [string, 'method' | 'footnote'][] = [
    ['Cách 2', 'method'],
    ['Cách2', 'method'],
    ['Cách   10', 'method'],
    ['Cách a', 'footnote'],
    ['1a', 'footnote'],
    [' Cách 1', 'footnote'],
  ];
  for (const [label, kind] of cases) assert.equal(choiceLabelKind(label), kind, label);
});
