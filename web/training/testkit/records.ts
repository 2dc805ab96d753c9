// Training records for tests: a first solve due at the given time.
import { DAY_MS, type TrainingRecord } from '../srs';

export function dueRecord(dueAt: number): TrainingRecord {
  return {
    status: 'solved',
    attempts: 1,
    bestMistakes: 0,
    lastMistakes: 0,
    lastHints: 0,
    solvedAt: dueAt > 0 ? dueAt - DAY_MS : 0,
    srs: { reps: 1, intervalDays: 1, ease: 2.5, dueAt },
  };
}
