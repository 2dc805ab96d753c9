import test from 'node:test';
import { dueRecord } from './testkit/records';
import assert from 'node:assert/strict';
import {
  DAY_MS,
  INITIAL_SRS,
  applySolve,
  dueProblems,
  gradeFromOutcome,
  isDue,
  restoredRecord,
  scheduleSrs,
  solvedCount,
  type Grade,
  type SrsState,
  type TrainingRecord,
} from './srs';

const T0 = Date.UTC(2026, 0, 1);
const near = (a: number, b: number) => Math.abs(a - b) < 1e-9;

test('grading by mistakes and hints', () => {
  const cases: [number, number, Grade][] = [
    [0, 0, 'good'],
    [1, 0, 'hard'],
    [2, 0, 'hard'],
    [3, 0, 'again'],
    [7, 0, 'again'],
    [0, 1, 'again'],
    [1, 2, 'again'],
  ];
  for (const [mistakes, hints, grade] of cases)
    assert.equal(gradeFromOutcome(mistakes, hints), grade, `${mistakes}/${hints}`);
});

test('the schedule over repeated grades, from a fresh item', () => {
  const runs: { grades: Grade[]; intervals: number[]; eases: number[] }[] = [
    { grades: ['good', 'good', 'good', 'good'], intervals: [1, 6, 15, 38], eases: [2.5, 2.5, 2.5, 2.5] },
    { grades: ['hard', 'hard', 'hard', 'hard'], intervals: [1, 6, 13, 27], eases: [2.36, 2.22, 2.08, 1.94] },
    // "again" starts the repetitions over and leaves the ease alone.
    { grades: ['good', 'good', 'again', 'good'], intervals: [1, 6, 1, 1], eases: [2.5, 2.5, 2.5, 2.5] },
    { grades: ['again', 'again'], intervals: [1, 1], eases: [2.5, 2.5] },
  ];
  for (const run of runs) {
    let srs: SrsState = INITIAL_SRS;
    let now = T0;
    run.grades.forEach((grade, i) => {
      srs = scheduleSrs(srs, grade, now);
      assert.equal(srs.intervalDays, run.intervals[i], `${run.grades.join(',')} interval ${i}`);
      assert.ok(near(srs.ease, run.eases[i]), `${run.grades.join(',')} ease ${i}: ${srs.ease}`);
      assert.equal(srs.dueAt, now + srs.intervalDays * DAY_MS);
      now = srs.dueAt;
    });
  }
});

test('a half of a product rounds up even when the ease is a hair below its decimal', () => {
  // 2.22 is reached by subtraction and is 2.2199999… in binary; 25 × 2.22 = 55.5 must give 56.
  const ease = 2.5 - 0.14 - 0.14;
  assert.ok(ease < 2.22);
  assert.equal(scheduleSrs({ reps: 2, intervalDays: 25, ease, dueAt: 1 }, 'good', 0).intervalDays, 56);
});

test('the ease never drops below 1.3', () => {
  const cases: [number, number][] = [
    [1.3, 1.3],
    [1.35, 1.3],
    [1.44, 1.3],
    [1.45, 1.31],
  ];
  for (const [before, after] of cases) {
    const srs = scheduleSrs({ reps: 3, intervalDays: 10, ease: before, dueAt: 1 }, 'hard', T0);
    assert.ok(near(srs.ease, after), `${before} → ${srs.ease}`);
  }
});

test('recording solves: new records, mastery at the third good, and losing it again', () => {
  const one = applySolve(undefined, { mistakes: 1, hintsUsed: 0 }, T0);
  assert.deepEqual(
    { ...one, srs: { ...one.srs, ease: Math.round(one.srs.ease * 100) / 100 } },
    {
      status: 'solved',
      attempts: 1,
      bestMistakes: 1,
      lastMistakes: 1,
      lastHints: 0,
      solvedAt: T0,
      srs: { reps: 1, intervalDays: 1, ease: 2.36, dueAt: T0 + DAY_MS },
    },
  );
  let r: TrainingRecord | undefined;
  const statuses: string[] = [];
  for (const o of [
    { mistakes: 0, hintsUsed: 0 },
    { mistakes: 0, hintsUsed: 0 },
    { mistakes: 0, hintsUsed: 0 },
    { mistakes: 0, hintsUsed: 1 },
  ]) {
    r = applySolve(r, o, T0);
    statuses.push(`${r.status}/${r.srs.reps}/${r.srs.intervalDays}`);
  }
  assert.deepEqual(statuses, ['solved/1/1', 'solved/2/6', 'mastered/3/15', 'solved/0/1']);
  assert.equal(r!.attempts, 4);
  assert.equal(r!.bestMistakes, 0);
  assert.equal(r!.lastHints, 1);
  const again = applySolve(one, { mistakes: 3, hintsUsed: 0 }, T0 + 5);
  assert.deepEqual([again.bestMistakes, again.lastMistakes, again.srs.reps, again.srs.ease], [1, 3, 0, one.srs.ease]);
});

const rec = dueRecord;

test('due boundaries and the order of the due list', () => {
  const cases: [number, boolean][] = [
    [0, false],
    [T0 - 1, true],
    [T0, true],
    [T0 + 1, false],
  ];
  for (const [dueAt, due] of cases) assert.equal(isDue(rec(dueAt).srs, T0), due, String(dueAt - T0));
  const records = { 'a:1': rec(T0), 'b:2': rec(T0 - 10), 'c:3': rec(0), 'd:4': rec(T0 + 1), 'e:5': rec(T0) };
  assert.deepEqual(
    dueProblems(records, T0).map((d) => d.key),
    ['b:2', 'a:1', 'e:5'],
  );
  assert.equal(solvedCount(records, ['a:1', 'x:9', 'c:3']), 2);
});

test('restoring stored records keeps what is usable', () => {
  assert.equal(restoredRecord(null), null);
  assert.equal(restoredRecord('x'), null);
  assert.equal(restoredRecord({}), null);
  const r = restoredRecord({ status: 'weird', attempts: 2, srs: { reps: 'x', ease: 0.5, dueAt: 5 } });
  assert.deepEqual(r?.srs, { reps: 0, intervalDays: 0, ease: 1.3, dueAt: 5 });
  assert.equal(r?.status, 'solved');
});
