import test from 'node:test';
import assert from 'node:assert/strict';
import { arrowShape, choiceArrowPoints, choiceLabelKind } from './arrows';
import { PIECE_CELL_RATIO, squareCenter } from './geometry';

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
    // Too short for the full trim: the shaft keeps one and a half head lengths, centred.
    ['short arrow trimmed less', [0, 0, 38, 0, 40, {}], { sx: 8.8, ex: 29.2, thickness: 4.5, head: 13.6 }],
    ['shorter than one unit', [0, 0, 0.5, 0.5, 40, { trimStart: false }], null],
    [
      'short untrimmed start keeps its shaft from the start',
      [0, 0, 30, 0, 40, { trimStart: false }],
      { sx: 0, ex: 20.4, thickness: 4.5, head: 13.6 },
    ],
    ['shorter than the kept shaft: drawn whole', [0, 0, 10, 0, 40, {}], { sx: 0, ex: 10, thickness: 4.5, head: 13.6 }],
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

test('one-point moves keep a visible shaft and their whole head', () => {
  const sq = (col: number, row: number) => ({ col, row });
  const moves: [string, { from: { col: number; row: number }; to: { col: number; row: number } }][] = [
    ['pawn push', { from: sq(4, 3), to: sq(4, 4) }],
    ['king step sideways', { from: sq(4, 0), to: sq(3, 0) }],
    ['chariot one point back', { from: sq(0, 5), to: sq(0, 4) }],
    ['advisor step', { from: sq(3, 0), to: sq(4, 1) }],
  ];
  const kinds: [string, { hint?: boolean; sketch?: boolean; trimStart?: boolean }][] = [
    ['last move', {}],
    ['hint or better move', { hint: true }],
    ['sketch', { sketch: true, trimStart: false }],
  ];
  for (const size of [320, 536]) {
    const cell = size / 9;
    const box = PIECE_CELL_RATIO * cell;
    for (const flipped of [false, true]) {
      for (const [moveName, move] of moves) {
        const a = squareCenter(move.from, cell, flipped, false);
        const b = squareCenter(move.to, cell, flipped, false);
        const d = Math.hypot(b.x - a.x, b.y - a.y);
        for (const [kindName, kind] of kinds) {
          const name = `${kindName}, ${moveName}, board ${size}${flipped ? ' flipped' : ''}`;
          const got = arrowShape(a.x, a.y, b.x, b.y, box, kind);
          assert.ok(got, `${name}: nothing drawn`);
          // The head's bars reach back cos 30° of their length along the shaft.
          assert.ok(got.length >= got.headLength, `${name}: shaft ${got.length} shorter than head ${got.headLength}`);
          // Still between the two points and pointing from the start to the end.
          const along = (x: number, y: number) => ((x - a.x) * (b.x - a.x) + (y - a.y) * (b.y - a.y)) / d;
          assert.ok(along(got.sx, got.sy) >= -1e-9 && along(got.ex, got.ey) <= d + 1e-9, name);
          close(got.length, along(got.ex, got.ey) - along(got.sx, got.sy), `${name}: direction`);
        }
      }
    }
  }
});

test('arrows long enough keep the full trim off both pieces', () => {
  const cell = 60;
  const box = PIECE_CELL_RATIO * cell;
  const k = (box / 2) * 0.95;
  for (const [name, d] of [
    ['two points', 2 * cell],
    ['horse', Math.hypot(cell, 2 * cell)],
    ['across the board', 9 * cell],
  ] as const) {
    const got = arrowShape(0, 0, d, 0, box, { hint: true })!;
    close(got.sx, k, name);
    close(got.ex, d - k, name);
  }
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
