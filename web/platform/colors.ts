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
