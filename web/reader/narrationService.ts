// The page's one narrator: clips from the content origin's narration tree,
// played through the page's audio module at the reader's chosen speed.
import { createAudioPlayer, setAudioModeAsync } from 'expo-audio';
import { useFeedbackPreferenceStore } from '../platform/feedbackPreferenceStore';
import { getBookIndex } from '../content/bookRegistry';
import { supportsCommentTts } from '../content/libraryCatalog';
import { fetchCdnBytes, resolveTtsBaseUrl, signDataRequest } from '../content/dataClient';
import { commentTtsPath as clipPath, commentTtsVersion as clipVersion, uiTtsPath } from '../content/dataPaths';
import { useCommentOverlayStore } from './commentOverlayStore';
import {
  Narrator,
  UI_TTS_VERSION,
  commentTtsHash,
  type AudioPlayerStatus,
  type NarrationAudio,
  type NarrationPlayer,
} from './narration';

export { AUTO_PLAY_RETURN_TTS_TEXT } from './narration';

const expoAudio: NarrationAudio = {
  setAudioMode: () =>
    setAudioModeAsync({
      playsInSilentMode: true,
      shouldPlayInBackground: false,
      interruptionMode: 'mixWithOthers',
      allowsRecording: false,
    } as never),
  createPlayer: (address, updateIntervalMs): NarrationPlayer => {
    const player = createAudioPlayer({ uri: address }, { updateInterval: updateIntervalMs } as never);
    const status = (): AudioPlayerStatus => {
      const p = player as unknown as {
        playing: boolean;
        currentTime: number;
        duration: number;
        playbackRate?: number;
        currentStatus?: { didJustFinish?: boolean };
      };
      return {
        playing: !!p.playing,
        didJustFinish: !!p.currentStatus?.didJustFinish,
        currentTime: p.currentTime ?? 0,
        duration: p.duration ?? 0,
        playbackRate: p.playbackRate,
      };
    };
    return {
      play: () => player.play(),
      pause: () => player.pause(),
      release: () => player.remove(),
      setPlaybackRate: (rate) => player.setPlaybackRate(rate, 'high' as never),
      get currentStatus() {
        return status();
      },
      onStatus: (listener) => {
        player.addListener(
          'playbackStatusUpdate',
          (s: {
            playing?: boolean;
            didJustFinish?: boolean;
            currentTime?: number;
            duration?: number;
            playbackRate?: number;
          }) =>
            listener({
              playing: !!s.playing,
              didJustFinish: !!s.didJustFinish,
              currentTime: s.currentTime ?? 0,
              duration: s.duration ?? 0,
              playbackRate: s.playbackRate,
            }),
        );
      },
    };
  },
};

const narrator = new Narrator(
  {
    baseUrl: resolveTtsBaseUrl,
    fetchBytes: (url) => fetchCdnBytes(url, signDataRequest(url)),
    toAddress: (bytes) => URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'audio/wav' })),
  },
  expoAudio,
  () => useCommentOverlayStore.getState().commentAudioRate,
);

export function commentTtsVersion(bookKey: string): number | undefined {
  return clipVersion(getBookIndex(bookKey));
}

export { uiTtsPath };

export function narrationApplies(bookKey: string | undefined, locale: string): boolean {
  return !!bookKey && locale === 'vi' && supportsCommentTts(bookKey);
}

export async function playCommentTts(o: {
  bookKey?: string;
  locale: string;
  itemId: number;
  originalText: string | null;
}): Promise<boolean> {
  const text = o.originalText?.trim();
  if (!text || !o.bookKey || !narrationApplies(o.bookKey, o.locale)) return false;
  let path: string;
  try {
    path = clipPath(o.bookKey, 'vi', o.itemId, await commentTtsHash(text));
  } catch {
    return false;
  }
  return narrator.play(path, commentTtsVersion(o.bookKey));
}

export async function playUiTts(o: { locale: string; originalText: string }): Promise<boolean> {
  if (o.locale !== 'vi' || !useFeedbackPreferenceStore.getState().soundEnabled) return false;
  return narrator.play(uiTtsPath('vi', await commentTtsHash(o.originalText)), UI_TTS_VERSION);
}

export function stopCommentTts(): void {
  narrator.stop();
}

export function setLiveCommentTtsRate(rate: number): void {
  narrator.setLiveRate(rate);
}

export async function prefetchCommentTts(o: {
  locale: string;
  bookKey?: string;
  itemId: number;
  prefer: readonly string[];
  originals: readonly string[];
  isCancelled: () => boolean;
}): Promise<void> {
  if (!o.bookKey || !narrationApplies(o.bookKey, o.locale)) return;
  const texts = [...new Set([...o.prefer, ...o.originals].map((t) => t.trim()).filter(Boolean))];
  const version = commentTtsVersion(o.bookKey);
  for (const text of texts) {
    if (o.isCancelled()) return;
    try {
      await narrator.ensureCached(clipPath(o.bookKey, 'vi', o.itemId, await commentTtsHash(text)), version);
    } catch {
      return;
    }
  }
}
