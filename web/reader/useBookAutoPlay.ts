// Auto-play as the reader mounts it: one machine per viewer, fed every render.
import { useEffect, useRef, useState } from 'react';
import { BookAutoPlayMachine, type AutoPlayCallbacks, type AutoPlayInputs, type AutoPlayState } from './autoPlay';
import { stopCommentTts } from './narrationService';

export function useBookAutoPlay(
  inputs: AutoPlayInputs,
  callbacks: Omit<AutoPlayCallbacks, 'stopNarration' | 'onStateChange'>,
) {
  const [state, setState] = useState<AutoPlayState>('idle');
  const cbs = useRef(callbacks);
  cbs.current = callbacks;
  const machine = useRef<BookAutoPlayMachine | null>(null);
  if (!machine.current) {
    machine.current = new BookAutoPlayMachine({
      setStep: (n) => cbs.current.setStep(n),
      onPickChoice: (i) => cbs.current.onPickChoice(i),
      onReturnToFork: () => cbs.current.onReturnToFork(),
      onGetReturnTarget: () => cbs.current.onGetReturnTarget(),
      onStepBack: () => cbs.current.onStepBack(),
      onAnnounceReturn: () => cbs.current.onAnnounceReturn(),
      onResetLine: () => cbs.current.onResetLine(),
      onSeedKeys: () => cbs.current.onSeedKeys(),
      onStop: () => cbs.current.onStop(),
      stopNarration: stopCommentTts,
      onStateChange: setState,
    });
  }
  useEffect(() => {
    machine.current!.update(inputs);
  });
  useEffect(() => () => machine.current?.dispose(), []);
  return { state, returning: state === 'announcing' || state === 'rewinding', waitSecondsLeft: undefined };
}
