import test from 'node:test';
import assert from 'node:assert/strict';
import { contrastRatio } from '../platform/contrast';
import { WOOD_APP_THEME } from '../platform/theme';
import { CHOICE_ARROW_COLORS as ARROW_COLORS } from '../platform/colors';
import {
  BADGE_LABEL,
  GUIDE_BUTTON,
  choiceBadgeColor,
  selectedBranchColor,
  wrongMoveTextColor,
} from '../platform/readableColors';

test('the study screens’ coloured texts reach 4.5:1 in both modes', () => {
  const pairs: [string, string, string][] = [['guide button label', GUIDE_BUTTON.label, GUIDE_BUTTON.background]];
  for (const mode of ['light', 'dark'] as const) {
    const theme = WOOD_APP_THEME[mode];
    pairs.push([`${mode} wrong-move line`, wrongMoveTextColor(theme), theme.backgroundElement]);
    pairs.push([`${mode} selected branch on a selected row`, selectedBranchColor(theme), theme.backgroundSelected]);
    pairs.push([`${mode} selected branch on the list`, selectedBranchColor(theme), theme.backgroundElement]);
  }
  for (const color of ARROW_COLORS) pairs.push([`badge ${color}`, BADGE_LABEL, choiceBadgeColor(color)]);
  const low = pairs
    .map(([name, fg, bg]) => [name, fg, bg, contrastRatio(fg, bg)] as const)
    .filter(([, , , ratio]) => ratio < 4.5)
    .map(([name, fg, bg, ratio]) => `${name}: ${fg} on ${bg} is ${ratio.toFixed(2)}:1`);
  assert.deepEqual(low, []);
});
