// Sizing helpers that depend on the theme's spacing.
import { Spacing } from '../platform/themeKit';
import {
  cucViewerBoardSize as cucViewerBoardSizeWith,
  innerBoardSlotWith,
  type BoardInset,
  type CucViewerBoardOptions,
} from './geometry';

export {
  fitBoardSize,
  fullWidthBoardSize,
  isWideViewerLayout,
  pieceDiscSize,
  playBoardSize,
  WIDE_VIEWER_CONTROLS_HEIGHT,
  WIDE_VIEWER_PAGER_HEIGHT,
} from './geometry';

export const NARROW_BOARD_INSET: BoardInset = { horizontal: Spacing.two, top: Spacing.two };

export function innerBoardSlot(width: number, height: number): { width: number; height: number } {
  return innerBoardSlotWith(width, height, NARROW_BOARD_INSET);
}

/** The board size of the book reader; the wide layout's row inset is the spacing step "two". */
export function cucViewerBoardSize(options: Omit<CucViewerBoardOptions, 'wideRowInset'>): number {
  return cucViewerBoardSizeWith({ ...options, wideRowInset: Spacing.two });
}
