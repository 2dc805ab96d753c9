// Persisted store "comment-overlay": where the comment card sits, whether it
// shows, and whether and how fast comments are narrated.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
import {
  DEFAULT_COMMENT_OVERLAY,
  DEFAULT_COMMENT_TTS_RATE,
  restoredCommentPrefs,
  type CommentOverlayPrefs,
  type CommentTtsRate,
  type OverlayPosition,
} from './commentCard';

type State = RestoredFlag &
  CommentOverlayPrefs & {
    setPosition: (position: OverlayPosition) => void;
    setShowComments: (on: boolean) => void;
    setPlayCommentAudio: (on: boolean) => void;
    setCommentAudioRate: (rate: CommentTtsRate) => void;
  };

export const useCommentOverlayStore = persistedStore<State>(
  {
    name: 'comment-overlay',
    partialize: (s) => ({
      position: s.position,
      showComments: s.showComments,
      playCommentAudio: s.playCommentAudio,
      commentAudioRate: s.commentAudioRate,
    }),
    merge: (persisted, current) => ({ ...current, ...restoredCommentPrefs(persisted) }),
  },
  (set) => ({
    _hasHydrated: false,
    position: { ...DEFAULT_COMMENT_OVERLAY },
    showComments: true,
    playCommentAudio: true,
    commentAudioRate: DEFAULT_COMMENT_TTS_RATE,
    setPosition: (position) => set({ position }),
    setShowComments: (showComments) => set({ showComments }),
    setPlayCommentAudio: (playCommentAudio) => set({ playCommentAudio }),
    setCommentAudioRate: (commentAudioRate) => set({ commentAudioRate }),
  }),
);
