// Every persisted store of the page, in the order the start-up restore starts them.
import type { PersistedStore, RestoredFlag } from '../platform/storage/persistedStore';
import { useThemeStore } from '../platform/themePreferenceStore';
import { useLocaleStore } from '../platform/localeStore';
import { useAccessConfigStore } from '../platform/accessConfigStore';
import { useReviewPromptStore } from './reviewPromptStore';
import { useOnboardingStore } from './onboardingStore';
import { useFeedbackPreferenceStore } from '../platform/feedbackPreferenceStore';
import { useCatalogVisitStore } from '../reader/catalogVisitStore';
import { useTrainingProgressStore } from '../training/trainingProgressStore';
import { useStudyProgressStore } from '../reader/studyProgressStore';
import { useBookmarkStore } from '../reader/bookmarkStore';
import { useXqipuVisitStore } from '../books/xqipuVisitStore';
import { useSolvePreferenceStore } from '../training/solvePreferenceStore';
import { useCommentOverlayStore } from '../reader/commentOverlayStore';
import { usePlayPreferenceStore } from '../play/playPreferencesStore';
import { usePlayHistoryStore } from '../history/playHistoryStore';
import { useEngineSettingsStore } from '../engine/engineSettingsStore';
import { useBoardSkinStore } from '../board/boardSkinStore';
import { useSavedPositionsStore } from '../workbench/savedPositionsStore';
import { useUserBooksStore } from '../workbench/userBooksStore';

type AnyStore = PersistedStore<RestoredFlag>;

export const PERSISTED_STORES: readonly { key: string; version: number; store: AnyStore }[] = [
  { key: 'theme-preference', version: 0, store: useThemeStore },
  { key: 'locale-preference', version: 2, store: useLocaleStore },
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
] as unknown as { key: string; version: number; store: AnyStore }[];

/**
 * Starts restoring every store at once, in the list's order, and resolves when
 * all have finished, whatever their outcome. Never rejects.
 */
export async function rehydratePreferences(): Promise<void> {
  await Promise.allSettled(PERSISTED_STORES.map(({ store }) => store.restore()));
}
