// Strength levels of play against the engine and the Elo rating that moves
// against them. Pure values and functions, shared by the play screen, the
// history tab and the game review.

export type LevelSuffix = 'Easy' | 'Medium' | 'Hard' | 'Expert';

export interface PlayLevel {
  suffix: LevelSuffix;
  depth: number;
}

export const PLAY_LEVELS: readonly PlayLevel[] = [
  { suffix: 'Easy', depth: 5 },
  { suffix: 'Medium', depth: 10 },
  { suffix: 'Hard', depth: 14 },
  { suffix: 'Expert', depth: 18 },
];

export const FULL_DEPTH = 18;
export const DEFAULT_PLAY_DEPTH = 10;

// Depths that earlier versions of the app offered, mapped to the level that
// replaced them, so that old records and preferences still find a level.
const LEGACY_DEPTH_LEVELS: Readonly<Record<number, LevelSuffix>> = {
  2: 'Easy',
  8: 'Medium',
  11: 'Hard',
  12: 'Easy',
  13: 'Medium',
  15: 'Hard',
  16: 'Hard',
  20: 'Expert',
  32: 'Hard',
  45: 'Expert',
};

function levelBySuffix(suffix: LevelSuffix): PlayLevel {
  return PLAY_LEVELS.find((l) => l.suffix === suffix)!;
}

export function levelForDepth(depth: number): PlayLevel | null {
  const exact = PLAY_LEVELS.find((l) => l.depth === depth);
  if (exact) return exact;
  const legacy = Object.hasOwn(LEGACY_DEPTH_LEVELS, depth) ? LEGACY_DEPTH_LEVELS[depth] : undefined;
  return legacy ? levelBySuffix(legacy) : null;
}

export function canonicalPlayDepth(depth: number): number {
  return levelForDepth(depth)?.depth ?? depth;
}

export function isValidPlayDepth(depth: number): boolean {
  return levelForDepth(depth) !== null;
}

/** Translation key of a level's label ("play.difficultyEasy", ...). */
export function levelLabelKey(suffix: LevelSuffix): string {
  return `play.difficulty${suffix}`;
}

export function levelIndexForDepth(depth: number): number {
  const level = levelForDepth(depth);
  return level ? PLAY_LEVELS.indexOf(level) : -1;
}

// ---- Elo -----------------------------------------------------------------

export type GameOutcome = 'win' | 'loss' | 'draw';

export const INITIAL_ELO = 1200;
export const ELO_K = 32;
export const TIER_ELO: Readonly<Record<LevelSuffix, number>> = {
  Easy: 1000,
  Medium: 1400,
  Hard: 1800,
  Expert: 2200,
};

export function outcomeScore(outcome: GameOutcome): number {
  if (outcome === 'win') return 1;
  if (outcome === 'draw') return 0.5;
  return 0;
}

export function expectedScore(rating: number, opponent: number): number {
  return 1 / (1 + 10 ** ((opponent - rating) / 400));
}

export function updateElo(rating: number, opponent: number, outcome: GameOutcome, k = ELO_K): number {
  // Math.round rounds halves up (towards +infinity), which is the rule.
  return Math.round(rating + k * (outcomeScore(outcome) - expectedScore(rating, opponent)));
}

export function tierForElo(rating: number): LevelSuffix {
  let best: LevelSuffix = 'Easy';
  let bestDistance = Infinity;
  for (const level of PLAY_LEVELS) {
    const distance = Math.abs(TIER_ELO[level.suffix] - rating);
    if (distance < bestDistance) {
      best = level.suffix;
      bestDistance = distance;
    }
  }
  return best;
}
