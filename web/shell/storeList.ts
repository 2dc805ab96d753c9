// Every persisted store of the page, in the order the start-up restore starts them.
import { BOOT_STORES, restoreAll, restoreBootStores, type StoreEntry } from './bootStores';
import { FIRST_SCREEN_STORES } from './firstScreenStores';
import { useAccessConfigStore } from '../platform/accessConfigStore';
import { useReviewPromptStore } from './reviewPromptStore';
import { useOnboardingStore } from './onboardingStore';
import { useFeedbackPreferenceStore } from '../platform/feedbackPreferenceStore';
import { useCatalogVisitStore } from '../content/catalogVisitStore';
import { useTrainingProgressStore } from '../training/trainingProgressStore';
import { useStudyProgressStore } from '../reader/studyProgressStore';
import { useBookmarkStore } from '../reader/bookmarkStore';
import { useXqipuVisitStore } from '../content/xqipuVisitStore';
import { useSolvePreferenceStore } from '../training/solvePreferenceStore';
import { useCommentOverlayStore } from '../reader/commentOverlayStore';
import { usePlayPreferenceStore } from '../play/playPreferencesStore';
import { usePlayHistoryStore } from '../play/playHistoryStore';
import { useEngineSettingsStore } from '../engine/engineSettingsStore';
import { useBoardSkinStore } from '../board/boardSkinStore';
import { useSavedPositionsStore } from '../workbench/savedPositionsStore';
import { useUserBooksStore } from '../workbench/userBooksStore';

export const PERSISTED_STORES: readonly StoreEntry[] = [
  ...BOOT_STORES,
  { key: 'catalog-last-visit', version: 0, store: useCatalogVisitStore },
  { key: 'play-preferences', version: 8, store: usePlayPreferenceStore },
  { key: 'training-progress', version: 0, store: useTrainingProgressStore },
  { key: 'study-progress', version: 0, store: useStudyProgressStore },
  { key: 'bookmarks', version: 0, store: useBookmarkStore },
  { key: 'play-history', version: 0, store: usePlayHistoryStore },
  { key: 'saved-positions', version: 4, store: useSavedPositionsStore },
  { key: 'user-books', version: 4, store: useUserBooksStore },
  { key: 'access-config', version: 3, store: useAccessConfigStore },
  { key: 'review-prompt', version: 0, store: useReviewPromptStore },
  { key: 'xqipu-last-visit', version: 0, store: useXqipuVisitStore },
  { key: 'onboarding', version: 0, store: useOnboardingStore },
  { key: 'solve-preferences', version: 0, store: useSolvePreferenceStore },
  { key: 'feedback-preference', version: 0, store: useFeedbackPreferenceStore },
  { key: 'comment-overlay', version: 0, store: useCommentOverlayStore },
  { key: 'board-skin-preference', version: 0, store: useBoardSkinStore },
  { key: 'engine-settings', version: 0, store: useEngineSettingsStore },
] as unknown as StoreEntry[];

/**
 * Restores every store and resolves when all have finished, whatever their
 * outcome; never rejects. The stores the boot gate waits for (theme and
 * language) go first and alone, so their host reads are not queued behind the
 * others' and the gate opens as soon as they are in; the others then start
 * together, in the list's order. When the page's entry has already started
 * those two reads (startBootRestore), this waits for them instead.
 */
export async function rehydratePreferences(): Promise<void> {
  await restoreBootStores();
  await restoreAll(PERSISTED_STORES.filter((s) => !s.boot).map((s) => s.store));
}

/**
 * Restores, together and in the list's order, every store that the first
 * screen's start (restoreFirstScreenStores) leaves out; never rejects.
 */
export function restoreRemainingStores(): Promise<unknown> {
  return restoreAll(
    PERSISTED_STORES.filter((s) => !s.boot && !FIRST_SCREEN_STORES.includes(s.store)).map((s) => s.store),
  );
}
