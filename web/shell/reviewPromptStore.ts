import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';

type ReviewPromptState = RestoredFlag & {
  declinedForever: boolean;
  lastPromptAt: number | null;
  pendingTrigger: string | null;
};

// No part of the desktop page offers the review prompt: the store is restored
// with the others and never changed.
export const useReviewPromptStore = persistedStore<ReviewPromptState>(
  {
    name: 'review-prompt',
    partialize: (s) => ({ declinedForever: s.declinedForever, lastPromptAt: s.lastPromptAt }),
  },
  () => ({
    declinedForever: false,
    lastPromptAt: null,
    pendingTrigger: null,
    _hasHydrated: false,
  }),
);

/** Called after a rated win and after studying; the desktop page never asks for a review. */
export function maybeOfferReviewPrompt(): void {}
