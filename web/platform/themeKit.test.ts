import test from 'node:test';
import assert from 'node:assert/strict';
import { makeScale } from './scale';
import { asoBookId, asoMethodId, asoSectionId, asoTabId } from './aso';
import { BOARD_PALETTE, moveArrowColor, sideColor } from './boardPalette';
import { WOOD_APP_THEME, resolveColorScheme, woodControlChrome } from './theme';

test('scale functions', () => {
  const base = makeScale(350, 900, 1);
  for (const n of [2, 8, 16, 48]) assert.equal(base.ms(n), n);
  // growth is capped at 430/350 whatever the window
  const huge = makeScale(4000, 3000, 100);
  assert.ok(Math.abs(huge.s(16) - 16 * (430 / 350)) < 0.01);
  assert.ok(Math.abs(huge.ms(16) - (16 + (16 * (430 / 350) - 16) / 2)) < 0.01);
  // rounded to whole device pixels
  const px = makeScale(400, 800, 1);
  assert.equal(px.s(16), Math.round((400 / 350) * 16));
  assert.equal(px.vs(10), Math.round(Math.min((800 / 680) * 10, 10 * (430 / 350))));
  assert.equal(px.ms(16, 0), 16);
  assert.equal(px.mvs(10, 1), px.vs(10));
});

test('element identifiers', () => {
  assert.equal(asoBookId('qtb:vol:2'), 'aso.book.qtb-vol-2');
  assert.equal(asoSectionId('legal'), 'aso.section.legal');
  assert.equal(asoMethodId(3), 'aso.move-list.method.3');
  assert.equal(asoTabId('explore'), 'aso.tab.explore');
});

test('theme colours come from the board palette', () => {
  assert.equal(WOOD_APP_THEME.light.text, BOARD_PALETTE.light.line);
  assert.equal(WOOD_APP_THEME.dark.text, '#efe6d4');
  assert.equal(WOOD_APP_THEME.dark.background, '#8a6238');
  assert.equal(sideColor(BOARD_PALETTE.light, 'red'), '#c4352b');
  assert.equal(sideColor(BOARD_PALETTE.light, 'black'), '#1c1c1c');
  assert.equal(moveArrowColor(BOARD_PALETTE.dark, 'black'), BOARD_PALETTE.dark.moveArrowBlack);
  assert.deepEqual(woodControlChrome(BOARD_PALETTE.light, true), {
    backgroundColor: '#5a3014',
    borderColor: '#fbf0d2',
    color: '#f6e8c4',
  });
});

test('colour mode from the preference and the system scheme', () => {
  const cases: [Parameters<typeof resolveColorScheme>[0], string | null, string][] = [
    ['system', 'dark', 'dark'],
    ['system', 'light', 'light'],
    ['system', null, 'light'],
    ['light', 'dark', 'light'],
    ['dark', 'light', 'dark'],
  ];
  for (const [pref, sys, expected] of cases) assert.equal(resolveColorScheme(pref, sys), expected);
});
