// Persisted store "board-skin-preference": the chosen board skin and piece skin.
// Registered for the start-up restore; its fields and actions are still to come.
import { persistedStore, type RestoredFlag } from '../storage/persistedStore';

type State = RestoredFlag;

export const useBoardSkinStore = persistedStore<State>(
  {
    name: 'board-skin-preference',
    partialize: () => ({}),
  },
  () => ({ _hasHydrated: false }),
);
