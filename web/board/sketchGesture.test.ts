import test from 'node:test';
import assert from 'node:assert/strict';
import type { Square } from '../xiangqi/board';
import { createSketchGesture, type SketchGestureProps } from './sketchGesture';
import { sketchLabelRect, type Sketch } from './sketchGeometry';

const cell = 50;
const margin = 25;
const sq = (col: number, row: number): Square => ({ col, row });
const at = (col: number, row: number): [number, number] => [margin + col * cell, margin + (9 - row) * cell];
const px = (col: number) => margin + col * cell;
const py = (row: number) => margin + (9 - row) * cell;

type Step = ['down' | 'move' | 'up', number, number, number?] | ['dbl'];

/** Runs a sequence of pointer steps and returns the callbacks it caused. */
function run(steps: Step[], over: Partial<SketchGestureProps> = {}) {
  const calls: string[] = [];
  const fmt = (s: Square) => `${s.col},${s.row}`;
  const props: SketchGestureProps = {
    margin,
    cell,
    flipped: false,
    mirrored: false,
    sketches: [],
    onPreview: (s) => calls.push(s ? `preview ${fmt(s.from)}>${fmt(s.to)}` : 'preview none'),
    onCommit: (a, b) => calls.push(`commit ${fmt(a)}>${fmt(b)}`),
    onRemove: (i) => calls.push(`remove ${i}`),
    onClearAll: () => calls.push('clear'),
    onSquarePress: (s) => calls.push(`press ${fmt(s)}`),
    ...over,
  };
  const g = createSketchGesture(() => props);
  for (const step of steps) {
    if (step[0] === 'dbl') g.doubleClick();
    else if (step[0] === 'down') g.down(step[1], step[2]);
    else if (step[0] === 'move') g.move(step[1], step[2]);
    else g.up(step[1], step[2], step[3] ?? 0);
  }
  return calls.filter((c) => c !== 'preview none');
}

const sketches: Sketch[] = [
  { from: sq(0, 0), to: sq(0, 4) },
  { from: sq(2, 2), to: sq(6, 2) }, // crosses (4,2), a square that could be marked
];

test('sketch gestures', () => {
  const badge0 = sketchLabelRect(sketches[0], px, py, cell);
  const badgeCentre: [number, number] = [badge0.left + badge0.width / 2, badge0.top + badge0.height / 2];
  const cases: [string, Step[], Partial<SketchGestureProps>, string[]][] = [
    [
      'a drag draws from square to square',
      [
        ['down', ...at(1, 0)],
        ['move', ...at(2, 2)],
        ['up', ...at(2, 2)],
      ],
      {},
      ['preview 1,0>2,2', 'commit 1,0>2,2'],
    ],
    [
      'a small wobble is still a tap',
      [
        ['down', ...at(1, 0)],
        ['move', at(1, 0)[0] + 5, at(1, 0)[1]],
        ['up', at(1, 0)[0] + 5, at(1, 0)[1]],
      ],
      {},
      ['press 1,0'],
    ],
    [
      'a drag released off the board adds nothing',
      [
        ['down', ...at(1, 0)],
        ['move', 480, 600],
        ['up', 480, 600],
      ],
      {},
      ['preview 1,0>1,0'],
    ],
    [
      'a drag back onto its start is passed on (the list ignores it)',
      [
        ['down', ...at(1, 0)],
        ['move', ...at(1, 2)],
        ['move', ...at(1, 0)],
        ['up', ...at(1, 0)],
      ],
      {},
      ['preview 1,0>1,2', 'preview 1,0>1,0', 'commit 1,0>1,0'],
    ],
    [
      "a drag from a badge continues at that sketch's end",
      [
        ['down', ...badgeCentre],
        ['move', ...at(3, 4)],
        ['up', ...at(3, 4)],
      ],
      { sketches },
      ['preview 0,4>3,4', 'commit 0,4>3,4'],
    ],
    [
      'a tap on a shaft removes that sketch, not a mark on the square below',
      [
        ['down', ...at(4, 2)],
        ['up', ...at(4, 2)],
      ],
      { sketches },
      ['remove 1'],
    ],
    [
      'a tap on a badge removes its sketch',
      [
        ['down', ...badgeCentre],
        ['up', ...badgeCentre],
      ],
      { sketches },
      ['remove 0'],
    ],
    [
      'two taps 400 ms and 20 units apart clear everything',
      [
        ['down', 300, 300],
        ['up', 300, 300, 1000],
        ['down', 312, 316],
        ['up', 312, 316, 1400],
      ],
      { sketches: [], threatMarkCount: 1 },
      ['press 5,4', 'clear'],
    ],
    [
      'two taps 500 ms apart are two taps',
      [
        ['down', 300, 300],
        ['up', 300, 300, 1000],
        ['down', 300, 300],
        ['up', 300, 300, 1500],
      ],
      { threatMarkCount: 1 },
      ['press 5,4', 'press 5,4'],
    ],
    [
      'a double tap with nothing to clear is two taps',
      [
        ['down', 300, 300],
        ['up', 300, 300, 1000],
        ['down', 300, 300],
        ['up', 300, 300, 1200],
      ],
      {},
      ['press 5,4', 'press 5,4'],
    ],
    [
      'clearing forgets the last tap',
      [
        ['down', 300, 300],
        ['up', 300, 300, 1000],
        ['down', 300, 300],
        ['up', 300, 300, 1200],
        ['down', 300, 300],
        ['up', 300, 300, 1300],
      ],
      { threatMarkCount: 1 },
      ['press 5,4', 'clear', 'press 5,4'],
    ],
    ['a mouse double click clears', [['dbl']], { sketches }, ['clear']],
    [
      'drawing not allowed: a drag is no sketch',
      [
        ['down', ...at(1, 0)],
        ['move', ...at(2, 2)],
        ['up', ...at(2, 2)],
      ],
      { allowDraw: false },
      [],
    ],
    [
      'flipped boards map presses the other way',
      [
        ['down', ...at(0, 9)],
        ['up', ...at(0, 9)],
      ],
      { flipped: true },
      ['press 8,0'],
    ],
  ];
  for (const [name, steps, over, want] of cases) assert.deepEqual(run(steps, over), want, name);
});

test('which touches the layer takes', () => {
  const g = (over: Partial<SketchGestureProps>) =>
    createSketchGesture(() => ({ margin, cell, flipped: false, mirrored: false, sketches: [], ...over }));
  const shaft = at(4, 2);
  const empty = at(7, 7);
  const cases: [string, Partial<SketchGestureProps>, [number, number], boolean][] = [
    ['square presses go through the layer', { onSquarePress: () => {} }, empty, true],
    ['something to clear', { sketches, onClearAll: () => {} }, empty, true],
    ['marks to clear', { threatMarkCount: 2, onClearAll: () => {} }, empty, true],
    ['nothing to do here', { onClearAll: () => {} }, empty, false],
    ['but a touch on a sketch', { sketches }, shaft, true],
  ];
  for (const [name, over, [x, y], want] of cases) assert.equal(g(over).wantsTouch(x, y), want, name);
  assert.equal(g({}).wantsDrag(4, 4), false);
  assert.equal(g({}).wantsDrag(6, 1), true);
  assert.equal(g({ allowDraw: false }).wantsDrag(20, 0), false);
});
