// How many training records are due now; 0 until the store is restored.
import { useEffect, useMemo, useState } from 'react';
import { useTrainingProgressStore } from './trainingProgressStore';
import { onClockMoved, trainingNow } from './trainingClock';
import { dueProblems } from './srs';

export function useDueCount(): number {
  const hydrated = useTrainingProgressStore((s) => s._hasHydrated);
  const records = useTrainingProgressStore((s) => s.records);
  const [now, setNow] = useState(trainingNow);
  useEffect(() => onClockMoved(() => setNow(trainingNow())), []);
  // The tab stays mounted; a record falling due while it is shown counts at the next change.
  // biome-ignore lint/correctness/useExhaustiveDependencies: a change of the records is the moment to read the clock again.
  useEffect(() => setNow(trainingNow()), [records]);
  return useMemo(() => (hydrated ? dueProblems(records, now).length : 0), [hydrated, records, now]);
}
