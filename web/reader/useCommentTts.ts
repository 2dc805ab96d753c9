// Narrates the comment of the step on show and tells the reader when that
// narration has settled, so auto-play can wait for it.
import { useEffect, useState } from 'react';
import { useCommentOverlayStore } from './commentOverlayStore';
import { useFeedbackPreferenceStore } from '../platform/feedbackPreferenceStore';
import { narrationApplies, playCommentTts, stopCommentTts } from './narrationService';

/** How long auto-play waits for one clip before moving on. */
export const AUTO_PLAY_TTS_GUARD_MS = 45_000;

type Args = {
  bookKey?: string;
  itemId: number;
  locale: string;
  originalText: string | null;
  /** The line on show and the step, so the same text elsewhere is narrated again. */
  stackKey: string;
  step: number;
  enabled: boolean;
  autoPlaying: boolean;
};

export function commentPlayKey(itemId: number, stackKey: string, step: number, text: string | null): string {
  return `${itemId}:${stackKey}:${step}:${text ?? ''}`;
}

export function useCommentTts({ bookKey, itemId, locale, originalText, stackKey, step, enabled, autoPlaying }: Args) {
  const playAudio = useCommentOverlayStore((s) => s.playCommentAudio);
  const sound = useFeedbackPreferenceStore((s) => s.soundEnabled);
  const key = commentPlayKey(itemId, stackKey, step, originalText);
  const [settled, setSettled] = useState<{ key: string; played: boolean } | null>(null);
  const text = originalText?.trim();
  // Without narration a step is settled as it is shown: no state to wait for,
  // so a step without a clip is drawn in one pass.
  const narrates = !!(enabled && playAudio && sound && text && narrationApplies(bookKey, locale));

  useEffect(() => {
    if (!narrates || !text) return;
    let live = true;
    const settle = (played: boolean) => {
      if (live) setSettled({ key, played });
    };
    let guard: ReturnType<typeof setTimeout> | null = null;
    if (autoPlaying) {
      guard = setTimeout(() => {
        stopCommentTts();
        settle(false);
      }, AUTO_PLAY_TTS_GUARD_MS);
    }
    playCommentTts({ bookKey, locale, itemId, originalText: text }).then(settle, () => settle(false));
    return () => {
      live = false;
      if (guard) clearTimeout(guard);
      // Leaving the step, the item or the text ends its narration at once.
      stopCommentTts();
    };
  }, [key, narrates, text, bookKey, itemId, locale, autoPlaying]);

  if (!narrates) return { ttsSettled: true, playedAudio: false };
  const ttsSettled = settled?.key === key;
  return { ttsSettled, playedAudio: ttsSettled && !!settled?.played };
}
