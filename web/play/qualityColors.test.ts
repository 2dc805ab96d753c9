import test from 'node:test';
import assert from 'node:assert/strict';
import type { MoveQuality } from '../engine/evalScale';
import { MOVE_QUALITY_COLORS } from '../platform/colors';
import { contrastRatio } from '../platform/contrast';
import { woodBackdrops } from '../platform/theme';
import { qualityChipColors, qualityTextOnWood } from './qualityColors';

const QUALITIES = Object.keys(MOVE_QUALITY_COLORS) as MoveQuality[];

test('quality labels read at 4.5:1 on their chips and on the wood, in both modes', () => {
  const low: string[] = [];
  for (const mode of ['light', 'dark'] as const)
    for (const q of QUALITIES) {
      const chip = qualityChipColors(q, mode);
      if (contrastRatio(chip.text, chip.background) < 4.5) low.push(`${mode} ${q} chip`);
      for (const bg of woodBackdrops(mode))
        if (contrastRatio(qualityTextOnWood(q, mode), bg) < 4.5) low.push(`${mode} ${q} on ${bg}`);
    }
  assert.deepEqual(low, []);
});

test('each label keeps its quality apart from the others', () => {
  for (const mode of ['light', 'dark'] as const) {
    const chips = new Set(QUALITIES.map((q) => qualityChipColors(q, mode).text));
    const wood = new Set(QUALITIES.map((q) => qualityTextOnWood(q, mode)));
    assert.equal(chips.size, QUALITIES.length, `${mode} chip labels`);
    assert.equal(wood.size, QUALITIES.length, `${mode} labels on wood`);
  }
});
