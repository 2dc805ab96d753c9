// Colours of the move-quality labels. The quality colours themselves are too
// light to read as text on the wood or on their own tint, so the label takes
// the same hue moved just far enough to reach 4.5:1 on what lies behind it.
import type { MoveQuality } from '../engine/evalScale';
import type { ColorMode } from '../platform/boardPalette';
import { composite, readableOn, toHexColor } from '../platform/contrast';
import { MOVE_QUALITY_COLORS as QUALITY_COLOR } from '../platform/colors';
import { WOOD_APP_THEME, woodBackdrops } from '../platform/theme';

/** Opacity of the quality's tint on a chip. */
const CHIP_TINT = 0x22 / 255;

/** A quality chip: the quality's tint over the element colour, and its label colour. */
export function qualityChipColors(quality: MoveQuality, mode: ColorMode): { background: string; text: string } {
  const background = toHexColor(composite(QUALITY_COLOR[quality], CHIP_TINT, WOOD_APP_THEME[mode].backgroundElement));
  return { background, text: readableOn(QUALITY_COLOR[quality], [background]) };
}

/** A quality label written straight on the wood. */
export function qualityTextOnWood(quality: MoveQuality, mode: ColorMode): string {
  return readableOn(QUALITY_COLOR[quality], woodBackdrops(mode));
}

/** The dictionary key of a grade's name. */
export function qualityLabelKey(quality: MoveQuality): string {
  return `gameReview.quality.${quality}`;
}
