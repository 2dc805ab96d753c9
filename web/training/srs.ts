// Training records and their review schedule: how a finished line is graded
// from its mistakes and hints, how the grade moves the item's SM-2 style
// schedule, and which records are due.

export type Grade = 'again' | 'hard' | 'good' | 'easy';

/** The quality number each grade feeds into the ease update. */
export const GRADE_QUALITY: Record<Grade, number> = { again: 2, hard: 3, good: 4, easy: 5 };

export type SrsState = {
  /** Successful reviews in a row. */
  reps: number;
  intervalDays: number;
  ease: number;
  /** When the item is due, in ms; 0 = never scheduled. */
  dueAt: number;
};

export const INITIAL_SRS: SrsState = Object.freeze({ reps: 0, intervalDays: 0, ease: 2.5, dueAt: 0 });

export const MASTERED_REPS = 3;
export const MIN_EASE = 1.3;
export const DAY_MS = 86_400_000;

export type SolveOutcome = { mistakes: number; hintsUsed: number };

export type TrainingStatus = 'solved' | 'mastered';

export type TrainingRecord = {
  status: TrainingStatus;
  attempts: number;
  bestMistakes: number;
  lastMistakes: number;
  lastHints: number;
  solvedAt: number;
  srs: SrsState;
};

/** The training key of a book item; the library's marks use the same key. */
export function progressKey(bookKey: string, itemId: number | string): string {
  return `${bookKey}:${itemId}`;
}

export function gradeFromOutcome(mistakes: number, hintsUsed: number): Grade {
  if (hintsUsed > 0 || mistakes >= 3) return 'again';
  if (mistakes >= 1) return 'hard';
  return 'good';
}

// Eases are sums of tenths and hundredths, so products like 6 × 2.5 or a
// decremented 2.22 come out a hair off in binary (2.2199999…). A small epsilon
// keeps an exact half rounding up and an ease at the floor reading as the floor.
const EPSILON = 1e-9;

function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5 + EPSILON);
}

/** Eases kept to the hundredths they are made of, so stored values stay readable. */
function tidyEase(ease: number): number {
  return Math.round(ease * 1e6) / 1e6;
}

export function scheduleSrs(srs: SrsState, grade: Grade, now: number): SrsState {
  const q = GRADE_QUALITY[grade];
  if (q < 3) return { reps: 0, intervalDays: 1, ease: srs.ease, dueAt: now + DAY_MS };
  const reps = srs.reps + 1;
  const intervalDays = reps === 1 ? 1 : reps === 2 ? 6 : Math.max(1, roundHalfUp(srs.intervalDays * srs.ease));
  const lowered = srs.ease + 0.1 - (5 - q) * (0.08 + 0.02 * (5 - q));
  const ease = lowered < MIN_EASE + EPSILON ? MIN_EASE : tidyEase(lowered);
  return { reps, intervalDays, ease, dueAt: now + intervalDays * DAY_MS };
}

export function applySolve(
  previous: TrainingRecord | undefined | null,
  outcome: SolveOutcome,
  now: number,
): TrainingRecord {
  const grade = gradeFromOutcome(outcome.mistakes, outcome.hintsUsed);
  const srs = scheduleSrs(previous?.srs ?? INITIAL_SRS, grade, now);
  return {
    status: srs.reps >= MASTERED_REPS ? 'mastered' : 'solved',
    attempts: (previous?.attempts ?? 0) + 1,
    bestMistakes: previous ? Math.min(previous.bestMistakes, outcome.mistakes) : outcome.mistakes,
    lastMistakes: outcome.mistakes,
    lastHints: outcome.hintsUsed,
    solvedAt: now,
    srs,
  };
}

export function isDue(srs: SrsState, now: number): boolean {
  return srs.dueAt > 0 && srs.dueAt <= now;
}

export type DueProblem = { key: string; record: TrainingRecord };

/** Due records, earliest first; equal times keep the store's key order (the sort is stable). */
export function dueProblems(records: Readonly<Record<string, TrainingRecord>>, now: number): DueProblem[] {
  const due: DueProblem[] = [];
  for (const key of Object.keys(records)) {
    const record = records[key];
    if (record?.srs && isDue(record.srs, now)) due.push({ key, record });
  }
  return due.sort((a, b) => a.record.srs.dueAt - b.record.srs.dueAt);
}

export function solvedCount(records: Readonly<Record<string, TrainingRecord>>, keys: Iterable<string>): number {
  let n = 0;
  for (const key of keys) if (Object.hasOwn(records, key)) n++;
  return n;
}

/** A stored record read back field by field; anything unusable is no record. */
export function restoredRecord(value: unknown): TrainingRecord | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  const s = (v.srs ?? {}) as Record<string, unknown>;
  const num = (x: unknown, d: number) => (typeof x === 'number' && Number.isFinite(x) ? x : d);
  const srs: SrsState = {
    reps: Math.max(0, num(s.reps, 0)),
    intervalDays: Math.max(0, num(s.intervalDays, 0)),
    ease: Math.max(MIN_EASE, num(s.ease, INITIAL_SRS.ease)),
    dueAt: num(s.dueAt, 0),
  };
  const attempts = num(v.attempts, 0);
  if (attempts <= 0 && srs.dueAt === 0) return null;
  return {
    status: v.status === 'mastered' ? 'mastered' : 'solved',
    attempts: Math.max(1, attempts),
    bestMistakes: num(v.bestMistakes, 0),
    lastMistakes: num(v.lastMistakes, 0),
    lastHints: num(v.lastHints, 0),
    solvedAt: num(v.solvedAt, 0),
    srs,
  };
}
