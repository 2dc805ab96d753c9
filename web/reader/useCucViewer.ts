// The reader's state for one item: which line (stack), how far along it
// (step), and whether the board is flipped; every operation of the controls,
// keys and arrows goes through here.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { Cuc } from '../xiangqi/cuc';
import type { ChoiceArrow, NavState, NavTarget, StackFrame } from '../xiangqi/lineTree';
import {
  MAIN_FRAMES,
  READER_CUOC_INDEX,
  deriveReaderView,
  forwardEndNav,
  nextNav,
  pickChoiceTarget,
  rewindNav,
  stepBackNav,
  type ReaderView,
} from './readerModel';

type Place = { itemId: number | string; stack: StackFrame[]; step: number };

export type CucViewer = ReaderView & {
  stack: StackFrame[];
  step: number;
  flipped: boolean;
  cuocIdx: number;
  setStep: (n: number) => void;
  setFlipped: (value?: boolean) => void;
  jumpTo: (stack: StackFrame[], step: number) => void;
  pickChoice: (choice: ChoiceArrow) => void;
  stepBack: () => boolean;
  rewind: () => void;
  forwardEnd: () => void;
  /** "Next": one step on, or the only choice offered; false when nothing happened. */
  next: () => boolean;
};

export function useCucViewer(item: Cuc): CucViewer {
  const [place, setPlace] = useState<Place>(() => ({ itemId: item.id, stack: [...MAIN_FRAMES], step: 0 }));
  const [flipped, setFlippedState] = useState(false);
  // A new item starts on its main line at step 0 in the same render; flip stays.
  let current = place;
  if (place.itemId !== item.id) {
    current = { itemId: item.id, stack: [...MAIN_FRAMES], step: 0 };
    setPlace(current);
  }
  const nav: NavState = useMemo(
    () => ({ cuocIdx: READER_CUOC_INDEX, stack: current.stack, step: current.step }),
    [current.stack, current.step],
  );
  const view = useMemo(() => deriveReaderView(item, nav), [item, nav]);

  // Operations read the latest state through a ref, so handlers stay stable.
  const latest = useRef({ item, nav, view });
  latest.current = { item, nav, view };

  const go = useCallback((target: NavTarget | null) => {
    if (!target) return false;
    const itemId = latest.current.item.id;
    setPlace({ itemId, stack: target.stack, step: Math.max(0, target.step) });
    return true;
  }, []);

  const stepBack = useCallback(() => go(stepBackNav(latest.current.item, latest.current.nav)), [go]);
  const setStep = useCallback(
    (n: number) => {
      const { nav } = latest.current;
      // A step below the current one follows the tree back, like "previous".
      if (n < nav.step) stepBack();
      else go({ stack: nav.stack, step: n });
    },
    [go, stepBack],
  );
  const jumpTo = useCallback((stack: StackFrame[], step: number) => void go({ stack, step }), [go]);
  const pickChoice = useCallback((choice: ChoiceArrow) => void go(pickChoiceTarget(latest.current.nav, choice)), [go]);
  const rewind = useCallback(() => void go(rewindNav(latest.current.item, latest.current.nav)), [go]);
  const forwardEnd = useCallback(() => void go(forwardEndNav(latest.current.item, latest.current.nav)), [go]);
  const next = useCallback(() => {
    const { nav, view } = latest.current;
    return view ? go(nextNav(nav, view)) : false;
  }, [go]);
  const setFlipped = useCallback((value?: boolean) => setFlippedState((f) => (value === undefined ? !f : value)), []);

  if (!view) throw new Error('book item has no readable main line');
  return {
    ...view,
    stack: current.stack,
    step: current.step,
    flipped,
    cuocIdx: READER_CUOC_INDEX,
    setStep,
    setFlipped,
    jumpTo,
    pickChoice,
    stepBack,
    rewind,
    forwardEnd,
    next,
  };
}
