// Colours of a few marks that carry text, moved just far enough to read at
// 4.5:1 on what lies behind them in either mode: the hues stay those of the
// design, only their lightness gives way.
import { readableOn } from './contrast';
import type { AppTheme } from './theme';
import { BADGE_LABEL, GUIDE_BUTTON, SELECTED_BRANCH_BLUE, WRONG_MOVE_RED } from './colors';

export { BADGE_LABEL, GUIDE_BUTTON, SELECTED_BRANCH_BLUE, WRONG_MOVE_RED };

export function wrongMoveTextColor(theme: AppTheme): string {
  return readableOn(WRONG_MOVE_RED, [theme.backgroundElement]);
}

/** On the list's own background, its rows' and the selected row's. */
export function selectedBranchColor(theme: AppTheme): string {
  return readableOn(SELECTED_BRANCH_BLUE, [theme.backgroundSelected, theme.backgroundElement]);
}

/** A choice badge's background: the arrow's colour, darkened until its white label reads. */
export function choiceBadgeColor(arrowColor: string): string {
  return readableOn(arrowColor, [BADGE_LABEL]);
}
