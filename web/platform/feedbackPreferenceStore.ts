import { persistedStore, type RestoredFlag } from './storage/persistedStore';

type FeedbackPreferenceState = RestoredFlag & {
  soundEnabled: boolean;
  hapticsEnabled: boolean;
  // This platform has no notifications; the reminder fields are kept as stored.
  reviewRemindersEnabled: boolean;
  reviewReminderHour: number;
  reviewReminderMinute: number;
  hasAskedReviewReminders: boolean;
  setSoundEnabled: (enabled: boolean) => void;
  setHapticsEnabled: (enabled: boolean) => void;
};

export const useFeedbackPreferenceStore = persistedStore<FeedbackPreferenceState>(
  {
    name: 'feedback-preference',
    partialize: (s) => ({
      soundEnabled: s.soundEnabled,
      hapticsEnabled: s.hapticsEnabled,
      reviewRemindersEnabled: s.reviewRemindersEnabled,
      reviewReminderHour: s.reviewReminderHour,
      reviewReminderMinute: s.reviewReminderMinute,
      hasAskedReviewReminders: s.hasAskedReviewReminders,
    }),
  },
  (set) => ({
    soundEnabled: true,
    hapticsEnabled: true,
    reviewRemindersEnabled: false,
    reviewReminderHour: 19,
    reviewReminderMinute: 0,
    hasAskedReviewReminders: false,
    _hasHydrated: false,
    setSoundEnabled: (soundEnabled) => set({ soundEnabled }),
    setHapticsEnabled: (hapticsEnabled) => set({ hapticsEnabled }),
  }),
);
