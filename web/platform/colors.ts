// The named colours of the screens that are not theme roles: marks, charts,
// grades and accents that keep their hue in both modes. Screens take them from
// the theme kit by name; no other page module writes a colour of its own.

// The arrows of a line's choices on the board, their list rows and chips: one
// colour per choice in order, the first again after the sixth.
export const CHOICE_ARROW_COLORS = ['#1e8f4a', '#27ae60', '#2ecc71', '#16a085', '#1abc9c', '#2980b9'] as const;

export function choiceArrowColor(index: number): string {
  return CHOICE_ARROW_COLORS[index % CHOICE_ARROW_COLORS.length];
}

// A move's grade, from best to blunder, green through amber to red.
export const MOVE_QUALITY_COLORS = {
  best: '#27ae60',
  good: '#52b788',
  inaccuracy: '#e1a100',
  mistake: '#e67e22',
  blunder: '#e74c3c',
} as const;

// Text and marks on a coloured badge, chip or photo shade.
export const ON_COLOR_TEXT = '#fff';
// Shadows and the backdrop behind a photo.
export const SHADOW_BLACK = '#000';
// A selected square, row or branch.
export const SELECTION_BLUE = '#2563eb';
// The gold of toggles, tips and the chosen skin.
export const GOLD_ACCENT = '#d49a38';
export const LINK_BLUE = '#3c87f7';
export const ERROR_RED = '#c0392b';
// Items due for review.
export const DUE_ORANGE = '#e67e22';
export const DONE_GREEN = '#27ae60';
// The first choice's green: a branch to study again, a drawn arrow.
export const BRANCH_GREEN = '#1e8f4a';
export const MASTERED_YELLOW = '#f1c40f';
// A played game's outcome.
export const OUTCOME_COLORS = { win: '#27ae60', draw: '#e1a100', loss: '#e74c3c' } as const;
// A library series' accent in each mode.
export const LIBRARY_ACCENT_COLORS = {
  vkr: { light: '#b02d2c', dark: '#fe665f' },
  qtb: { light: '#c47a10', dark: '#ffdea5' },
  sha: { light: '#2f7a4f', dark: '#7ec79b' },
  qzg: { light: '#3a4ba5', dark: '#8a99e8' },
} as const;
// The move comment on the board: its frame and text in each mode.
export const BOARD_COMMENT_COLORS = {
  light: { border: '#c9b896', text: '#2c2418' },
  dark: { border: '#6b6358', text: '#faf6ef' },
} as const;
// The floating comment card over the reader's board.
export const FLOATING_COMMENT_COLORS = {
  light: { background: 'rgba(255, 249, 238, 0.97)', border: '#d2c4a8', shadowOpacity: 0.18 },
  dark: { background: 'rgba(36, 33, 28, 0.96)', border: '#5c5850', shadowOpacity: 0.45 },
} as const;
export const TAB_COLORS = { active: '#007aff', inactive: '#8e8e93' } as const;
export const SWITCH_OFF_TRACK = '#8884';
// A badge that is not the current one.
export const DIM_BADGE = '#0002';
export const PAGER_DOT = '#bbb';
// The king glyph on the side picker's dark button.
export const KING_GLYPH_LIGHT = '#f6e8c4';
// A warning banner's tint.
export const WARN_TINT = '#e67e2233';
// The stripe of the opening lists.
export const OPENING_STRIPE = '#2f6f8f';

/** The red of a wrong move, as text on an element's background. */
export const WRONG_MOVE_RED = ERROR_RED;
/** The blue of the selected branch in the branch list. */
export const SELECTED_BRANCH_BLUE = SELECTION_BLUE;
/** The book guides' gold button and the dark label that reads on it (white does not). */
export const GUIDE_BUTTON = { background: GOLD_ACCENT, label: '#3d2508' } as const;
/** The label of a choice badge on the board. */
export const BADGE_LABEL = '#ffffff';
