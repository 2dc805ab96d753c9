import test from 'node:test';
import assert from 'node:assert/strict';
import type { MoveRow } from '../xiangqi/cuc';
import {
  clamp,
  dragPosition,
  formatCommentTtsRate,
  isDragging,
  overlayCardWidth,
  overlayNorm,
  overlayPixels,
} from './commentCard';
import { annotationAtHalfStep, originalFloatingCommentForStack } from './moveComments';
import type { ResolvedBranch } from '../xiangqi/lineTree';

test('card width and placement inside the layer', () => {
  assert.deepEqual([800, 300, 20].map(overlayCardWidth), [380, 268, 0]);
  const cases: [string, Parameters<typeof overlayPixels>, { x: number; y: number }][] = [
    ['fractions of the layer', [{ nx: 0.5, ny: 0.25 }, 1000, 800, 380, 100], { x: 500, y: 200 }],
    ['past the right edge: flush with it', [{ nx: 0.9, ny: 0 }, 1000, 800, 380, 100], { x: 620, y: 0 }],
    ['negative fractions: at 0', [{ nx: -1, ny: -1 }, 1000, 800, 380, 100], { x: 0, y: 0 }],
    ['layer smaller than the card: pinned at 0', [{ nx: 0.5, ny: 0.5 }, 300, 50, 380, 100], { x: 0, y: 0 }],
  ];
  for (const [name, args, want] of cases) assert.deepEqual(overlayPixels(...args), want, name);
  assert.deepEqual(overlayNorm(250, 100, 1000, 400), { nx: 0.25, ny: 0.25 });
  assert.deepEqual(overlayNorm(250, 100, 0, 0), { nx: 0.04, ny: 0.08 });
  assert.equal(clamp(5, 10, 3), 10);
  // A window resized after a drag keeps the card's relative place, clamped in.
  const stored = overlayNorm(620, 0, 1000, 800);
  assert.deepEqual(overlayPixels(stored, 600, 500, 380, 100), { x: 220, y: 0 });
});

test('dragging follows the pointer past 2 px and stays inside the layer', () => {
  assert.equal(isDragging(2, -2), false);
  assert.equal(isDragging(0, 2.5), true);
  const layer = { width: 1000, height: 600 };
  const card = { width: 380, height: 120 };
  assert.deepEqual(dragPosition({ x: 100, y: 100 }, 50, 20, layer, card), { x: 150, y: 120 });
  assert.deepEqual(dragPosition({ x: 100, y: 100 }, 5000, 5000, layer, card), { x: 620, y: 480 });
  assert.deepEqual(dragPosition({ x: 100, y: 100 }, -500, -500, layer, card), { x: 0, y: 0 });
  assert.equal(formatCommentTtsRate(1.25), '1.25×');
});

const row = (r: Partial<MoveRow>): MoveRow => ({ step: 1, red: 'P2.5', black: 'M8.7', ...r });

test('which annotation follows each half-move', () => {
  const rows: MoveRow[] = [
    row({ step: 1, comment: 'C1' }),
    row({ step: 2, note: 'N2', blackNote: 'B2', comment: 'never' }),
    row({ step: 3, note: ' N3 ', comment: 'C3' }),
    row({ step: 4, blackNote: 'B4', comment: 'C4' }),
    row({ step: 5, red: null, black: 'X1-2', comment: 'C5' }),
    row({ step: 6, note: '   ', comment: 'C6' }),
  ];
  const cases: [number, 'red' | 'black' | undefined, string | null][] = [
    [0, undefined, null],
    [1, undefined, 'C1'],
    [2, undefined, 'C1'],
    [3, undefined, 'N2'],
    [4, undefined, 'B2'],
    [5, undefined, 'N3'],
    [6, undefined, null],
    [7, undefined, null],
    [8, undefined, 'B4'],
    [9, undefined, 'C5'],
    [10, undefined, 'C6'],
    [11, undefined, 'C6'],
    [12, undefined, null],
    [3, 'black', null],
    [4, 'black', 'B2'],
  ];
  for (const [step, side, want] of cases)
    assert.equal(annotationAtHalfStep(rows, step, side), want, `step ${step} ${side ?? ''}`);
});

test('the narrated text is the source text of the field the translation shows', () => {
  const line = (moves: MoveRow[]) => ({ moves }) as ResolvedBranch;
  const original = line([row({ note: 'Nguồn', comment: 'Bình' }), row({ step: 2, comment: 'Hai' })]);
  const localized = line([row({ note: 'Source', comment: 'Comment' }), row({ step: 2, comment: 'Two' })]);
  assert.equal(originalFloatingCommentForStack(original, localized, 1), 'Nguồn');
  assert.equal(originalFloatingCommentForStack(original, localized, 4), 'Hai');
  // The translation dropped the note: the comment applies, read from the source row.
  const noNote = line([row({ comment: 'Comment' })]);
  assert.equal(originalFloatingCommentForStack(original, noNote, 1), 'Bình');
  assert.equal(originalFloatingCommentForStack(null, localized, 1), null);
  assert.equal(originalFloatingCommentForStack(original, localized, 2, 'red'), null);
});
