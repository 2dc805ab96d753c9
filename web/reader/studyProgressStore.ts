// Persisted store "study-progress": every line of an item's tree read to its
// end, by branch key, with the time it was first finished.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
import { isStudiedKeyUnderBranch, parseFramesKey } from './studyKeys';
import { numberMap } from './storedMaps';

type State = RestoredFlag & {
  studied: Record<string, number>;
  markStudied: (key: string, now?: number) => void;
  clearStudied: (branchKey: string) => void;
  isStudied: (key: string) => boolean;
};

/** A stored branch key whose frames cannot be read back names no line; it is left out. */
function isReadableBranchKey(key: string): boolean {
  const m = /^(.*)@(\d+)\/(.+)$/s.exec(key);
  return !!m && m[1] !== '' && parseFramesKey(m[3]) !== null;
}

export function restoredStudied(value: unknown): Record<string, number> {
  const all = numberMap(value);
  const out: Record<string, number> = {};
  for (const [key, time] of Object.entries(all)) if (isReadableBranchKey(key)) out[key] = time;
  return out;
}

export const useStudyProgressStore = persistedStore<State>(
  {
    name: 'study-progress',
    partialize: (s) => ({ studied: s.studied }),
    merge: (persisted, current) => ({
      ...current,
      studied: restoredStudied((persisted as Partial<State> | undefined)?.studied),
    }),
  },
  (set, get) => ({
    _hasHydrated: false,
    studied: {},
    markStudied: (key, now = Date.now()) => {
      if (key in get().studied) return;
      set((s) => ({ studied: { ...s.studied, [key]: now } }));
    },
    clearStudied: (branchKey) => {
      const current = get().studied;
      const keep: Record<string, number> = {};
      let removed = false;
      for (const [key, time] of Object.entries(current)) {
        if (isStudiedKeyUnderBranch(key, branchKey)) removed = true;
        else keep[key] = time;
      }
      // One write for the whole branch, and none when nothing was marked.
      if (removed) set({ studied: keep });
    },
    isStudied: (key) => key in get().studied,
  }),
);
