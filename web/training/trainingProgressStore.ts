// Persisted store "training-progress": one solve record per book item, by
// training key, each carrying its review schedule.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
import { applySolve, restoredRecord, type SolveOutcome, type TrainingRecord } from './srs';

type State = RestoredFlag & {
  records: Record<string, TrainingRecord>;
  recordSolve: (key: string, outcome: SolveOutcome, now: number) => void;
};

/** Stored records read back one by one; a damaged record is dropped, never the map. */
export function restoredRecords(value: unknown): Record<string, TrainingRecord> {
  const out: Record<string, TrainingRecord> = {};
  if (!value || typeof value !== 'object' || Array.isArray(value)) return out;
  for (const [key, raw] of Object.entries(value as Record<string, unknown>)) {
    const record = restoredRecord(raw);
    if (record) out[key] = record;
  }
  return out;
}

export const useTrainingProgressStore = persistedStore<State>(
  {
    name: 'training-progress',
    partialize: (s) => ({ records: s.records }),
    merge: (persisted, current) => ({
      ...current,
      records: restoredRecords((persisted as Partial<State> | undefined)?.records),
    }),
  },
  (set) => ({
    _hasHydrated: false,
    records: {},
    recordSolve: (key, outcome, now) =>
      set((s) => ({ records: { ...s.records, [key]: applySolve(s.records[key], outcome, now) } })),
  }),
);
