// Persisted store "comment-overlay": the comment panel's position, visibility and narration settings.
// Registered for the start-up restore; its fields and actions are still to come.
import { persistedStore, type RestoredFlag } from '../storage/persistedStore';

type State = RestoredFlag;

export const useCommentOverlayStore = persistedStore<State>(
  {
    name: 'comment-overlay',
    partialize: () => ({}),
  },
  () => ({ _hasHydrated: false }),
);
