import test from 'node:test';
import assert from 'node:assert/strict';
import { composite, contrastRatio, parseHexColor, readableOn, relativeLuminance } from './contrast';
import {
  ONBOARDING_ACCENT,
  ONBOARDING_BUTTON_LABEL,
  ONBOARDING_STEP_BACKING,
  PLAY_ACCENT,
  WOOD_APP_THEME,
  WOOD_DARK_OVERLAY,
  WOOD_TEXTURE_TONES,
  woodBackdrops,
} from './theme';

test('contrast ratios as the guidelines define them', () => {
  const cases: [string, string, number][] = [
    ['#000000', '#ffffff', 21],
    ['#ffffff', '#ffffff', 1],
    ['#777777', '#ffffff', 4.48],
    ['#ffffff', '#777', 4.48],
    ['#5a3814', '#fbf0d2', 9.2],
  ];
  for (const [a, b, want] of cases) assert.ok(Math.abs(contrastRatio(a, b) - want) < 0.01, `${a} on ${b}`);
  assert.deepEqual(parseHexColor('#abc'), [0xaa, 0xbb, 0xcc]);
  assert.deepEqual(parseHexColor('#11223344'), [0x11, 0x22, 0x33]);
  assert.throws(() => parseHexColor('teal'));
  assert.deepEqual(composite('#000000', 0.5, '#ffffff'), [127.5, 127.5, 127.5]);
});

test('a readable colour keeps what already reads and moves the rest just far enough', () => {
  assert.equal(readableOn('#5a3814', ['#fbf0d2']), '#5a3814');
  const cases: [string, string[]][] = [
    ['#e67e22', ['#fbf0d2']], // orange on pale wood: darker
    ['#2980b9', ['#5c3d24']], // blue on dark brown: lighter
    ['#e1a100', ['#cdb380', '#f5e4b8']], // against both ends of a texture
  ];
  for (const [color, backgrounds] of cases) {
    const got = readableOn(color, backgrounds);
    for (const bg of backgrounds) assert.ok(contrastRatio(got, bg) >= 4.5, `${got} on ${bg}`);
    assert.notEqual(got, color);
  }
  const darker = readableOn('#e67e22', ['#fbf0d2']);
  assert.ok(relativeLuminance(darker) < relativeLuminance('#e67e22'));
  const lighter = readableOn('#2980b9', ['#5c3d24']);
  assert.ok(relativeLuminance(lighter) > relativeLuminance('#2980b9'));
});

test('every theme text reaches 4.5:1 on what lies behind it, in both modes', () => {
  const pairs: [string, string, string][] = [];
  for (const mode of ['light', 'dark'] as const) {
    const theme = WOOD_APP_THEME[mode];
    const accent = PLAY_ACCENT[mode];
    // Straight on the wood: its darkest and its lightest grain, under the dark shade in dark mode.
    for (const bg of woodBackdrops(mode)) {
      pairs.push([`${mode} text on wood`, theme.text, bg]);
      pairs.push([`${mode} secondary text on wood`, theme.textSecondary, bg]);
    }
    for (const key of ['text', 'textSecondary'] as const)
      pairs.push([`${mode} ${key} on an element`, theme[key], theme.backgroundElement]);
    // The current move's chip.
    pairs.push([`${mode} text on a selected element`, theme.text, theme.backgroundSelected]);
    pairs.push([`${mode} accent label on its surface`, accent.primary, accent.surface]);
    pairs.push([`${mode} button label on the accent`, accent.primaryFg, accent.primary]);
  }
  pairs.push(['introduction step label', ONBOARDING_ACCENT, ONBOARDING_STEP_BACKING]);
  pairs.push(['introduction button label', ONBOARDING_BUTTON_LABEL, ONBOARDING_ACCENT]);
  const low = pairs
    .map(([name, fg, bg]) => [name, fg, bg, contrastRatio(fg, bg)] as const)
    .filter(([, , , ratio]) => ratio < 4.5)
    .map(([name, fg, bg, ratio]) => `${name}: ${fg} on ${bg} is ${ratio.toFixed(2)}:1`);
  assert.deepEqual(low, []);
});

test('the dark shade is laid over both ends of the texture', () => {
  const [darkest, lightest] = woodBackdrops('dark');
  assert.deepEqual(woodBackdrops('light'), [WOOD_TEXTURE_TONES.darkest, WOOD_TEXTURE_TONES.lightest]);
  const shade = parseHexColor(WOOD_DARK_OVERLAY.color);
  for (const [shaded, tone] of [
    [darkest, WOOD_TEXTURE_TONES.darkest],
    [lightest, WOOD_TEXTURE_TONES.lightest],
  ]) {
    const t = parseHexColor(tone);
    const want = [0, 1, 2].map((i) =>
      Math.round(shade[i] * WOOD_DARK_OVERLAY.opacity + t[i] * (1 - WOOD_DARK_OVERLAY.opacity)),
    );
    assert.deepEqual(parseHexColor(shaded), want);
  }
});
