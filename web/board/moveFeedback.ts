// Move sounds and vibration: a short sound each time the board shows a new
// last move, chosen by what the move did.
import { useEffect, useRef } from 'react';
import { createAudioPlayer, setAudioModeAsync, type AudioPlayer } from 'expo-audio';
import type { Board } from '../xiangqi/board';
import type { Move } from '../xiangqi/moves';
import { useFeedbackPreferenceStore } from '../platform/feedbackPreferenceStore';
import { feedbackStep, kindFromMove, type FeedbackKind, type FeedbackMemory } from './moveFeedbackKind';
import type { ImageModule } from './imageModule';

export { kindFromMove, moveFeedbackKey, type FeedbackKind } from './moveFeedbackKind';

const SOUNDS: Record<FeedbackKind, ImageModule> = {
  move: require('../../assets/sounds/move.wav'),
  capture: require('../../assets/sounds/capture.wav'),
  check: require('../../assets/sounds/check.wav'),
  checkmate: require('../../assets/sounds/checkmate.wav'),
};

let audioModeSet = false;
const players: Partial<Record<FeedbackKind, AudioPlayer>> = {};

export async function playMoveSfx(kind: FeedbackKind): Promise<void> {
  try {
    if (!audioModeSet) {
      try {
        await setAudioModeAsync({
          playsInSilentMode: true,
          shouldPlayInBackground: false,
          interruptionMode: 'mixWithOthers',
          allowsRecording: false,
        });
        audioModeSet = true;
      } catch {
        // tried again with the next sound
      }
    }
    let player = players[kind];
    if (!player) {
      player = createAudioPlayer(SOUNDS[kind] as never);
      player.volume = 0.55;
      players[kind] = player;
    }
    await player.seekTo(0);
    player.play();
  } catch {
    // a missing sound never disturbs the game
  }
}

const VIBRATION_MS: Record<FeedbackKind, number | number[]> = {
  checkmate: [30, 60, 30], // success notification
  check: [40, 50, 40], // warning notification
  capture: 25, // medium impact
  move: 12, // light impact
};

export function playMoveHaptics(kind: FeedbackKind): void {
  try {
    const nav =
      typeof navigator !== 'undefined'
        ? (navigator as Navigator & { vibrate?: (p: number | number[]) => boolean })
        : null;
    if (nav && typeof nav.vibrate === 'function') nav.vibrate(VIBRATION_MS[kind]);
  } catch {
    // no vibration here
  }
}

export function playMoveFeedback(kind: FeedbackKind, options: { sound: boolean; haptics: boolean }): void {
  if (options.sound) void playMoveSfx(kind);
  if (options.haptics) playMoveHaptics(kind);
}

/**
 * Runs `work` once the main thread is free after the frame that shows a move,
 * so the sound and vibration never hold that frame up (within 100 ms at most).
 */
function afterMoveFrame(work: () => void): void {
  const w = globalThis as { requestIdleCallback?: (cb: () => void, options?: { timeout: number }) => number };
  if (typeof w.requestIdleCallback === 'function') w.requestIdleCallback(work, { timeout: 100 });
  else setTimeout(work, 0);
}

/** Plays the feedback once for each new last move; the first position shown stays silent. */
export function useMoveFeedback(lastMove: Move | null | undefined, board: Board | null | undefined): void {
  const memory = useRef<FeedbackMemory>(null);
  const sound = useFeedbackPreferenceStore((s) => s.soundEnabled);
  const haptics = useFeedbackPreferenceStore((s) => s.hapticsEnabled);
  // biome-ignore lint/correctness/useExhaustiveDependencies: only a new move plays; a change of preference or board alone does not.
  useEffect(() => {
    const step = feedbackStep(memory.current, lastMove);
    memory.current = step.memory;
    if (step.play && lastMove && (sound || haptics)) {
      afterMoveFrame(() => playMoveFeedback(kindFromMove(lastMove, board), { sound, haptics }));
    }
  }, [lastMove]);
}
