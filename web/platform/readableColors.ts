// Colours of a few marks that carry text, moved just far enough to read at
// 4.5:1 on what lies behind them in either mode: the hues stay those of the
// design, only their lightness gives way.
import { readableOn } from './contrast';
import type { AppTheme } from './theme';

/** The red of a wrong move, as text on an element's background. */
export const WRONG_MOVE_RED = '#c0392b';
/** The blue of the selected branch in the branch list. */
export const SELECTED_BRANCH_BLUE = '#2563eb';
/** The book guides' gold button and the dark label that reads on it (white does not). */
export const GUIDE_BUTTON = { background: '#d49a38', label: '#3d2508' } as const;
/** The label of a choice badge on the board. */
export const BADGE_LABEL = '#ffffff';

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
