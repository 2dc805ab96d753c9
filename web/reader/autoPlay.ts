// The reader playing an item by itself: the current line move by move, waiting
// for each narrated comment, then every branch offered at a line's end in turn,
// depth first, walking back to each fork visibly, until nothing known is left
// unvisited. The decisions are plain functions; `BookAutoPlayMachine` holds a
// run's memory and its timers, and the reader's hook feeds it every change.
import type { Cuc } from '../xiangqi/cuc';
import {
  collectAllChoiceArrows,
  forkReturnTarget,
  stacksEqual,
  tryResolveStack,
  type ChoiceArrow,
  type NavTarget,
  type StackFrame,
} from '../xiangqi/lineTree';
import { choiceTargetFrames, framesKey } from './studyKeys';

export const BOOK_AUTO_PLAY_START_MS = 0;
export const BOOK_AUTO_PLAY_MOVE_MS = 1400;
export const BOOK_AUTO_PLAY_AFTER_AUDIO_MS = 400;
export const BOOK_AUTO_PLAY_NEXT_MS = 2500;
export const BOOK_AUTO_PLAY_REWIND_MS = 320;
export const BOOK_AUTO_PLAY_ANNOUNCE_FALLBACK_MS = 1200;
/** How far up the forks the known branches are gathered when a run starts. */
const KNOWN_KEYS_MAX_FORKS = 16;

export type AutoPlayState = 'idle' | 'playing' | 'announcing' | 'rewinding' | 'ending';
export type AutoPlayAction = 'step' | 'pick' | 'return-fork' | 'end';

export function bookAutoPlayChoiceKey(stack: readonly StackFrame[], choice: ChoiceArrow): string {
  return framesKey(choiceTargetFrames(stack, choice));
}

export function bookAutoPlayStackVisitKeys(stack: readonly StackFrame[]): string[] {
  return stack.map((_, i) => framesKey(stack.slice(0, i + 1)));
}

export function bookAutoPlayKnownKeysFromPosition(
  item: Cuc,
  cuocIdx: number,
  stack: StackFrame[],
  currentChoiceKeys: readonly string[],
): string[] {
  const known = [...new Set(currentChoiceKeys)];
  const add = (key: string) => {
    if (!known.includes(key)) known.push(key);
  };
  let from = stack;
  for (let i = 0; i < KNOWN_KEYS_MAX_FORKS; i++) {
    const target = forkReturnTarget(item, cuocIdx, from);
    if (!target || stacksEqual(target.stack, from)) break;
    const line = tryResolveStack(item, cuocIdx, target.stack);
    if (!line) break;
    for (const choice of collectAllChoiceArrows(item, cuocIdx, target.stack, line.moves, line.footnotes)) {
      add(bookAutoPlayChoiceKey(target.stack, choice));
    }
    from = target.stack;
  }
  return known;
}

export function bookAutoPlayNextUnvisitedIndex(keys: readonly string[], visited: ReadonlySet<string>): number | null {
  const i = keys.findIndex((k) => !visited.has(k));
  return i < 0 ? null : i;
}

export function bookAutoPlayHasUnvisitedRemaining(known: readonly string[], visited: ReadonlySet<string>): boolean {
  return known.some((k) => !visited.has(k));
}

export function bookAutoPlayCanReturnToFork(stack: readonly StackFrame[]): boolean {
  return (stack.length === 1 && stack[0].type === 'method') || stack.length > 1;
}

export function bookAutoPlayPlayingAction(o: {
  step: number;
  maxStep: number;
  atBranchPicker: boolean;
  nextUnvisitedIndex: number | null;
  canReturnToFork: boolean;
  hasUnvisitedRemaining: boolean;
}): AutoPlayAction {
  const returnOrEnd: AutoPlayAction = o.canReturnToFork && o.hasUnvisitedRemaining ? 'return-fork' : 'end';
  if (o.atBranchPicker) return o.nextUnvisitedIndex !== null ? 'pick' : returnOrEnd;
  return o.step < o.maxStep ? 'step' : returnOrEnd;
}

export function bookAutoPlayHoldMs(playedAudio: boolean, step: number): number {
  if (playedAudio) return BOOK_AUTO_PLAY_AFTER_AUDIO_MS;
  return step === 0 ? 0 : BOOK_AUTO_PLAY_MOVE_MS;
}

export function bookAutoPlayAtTarget(stack: StackFrame[], step: number, target: NavTarget | null): boolean {
  return !!target && stacksEqual(stack, target.stack) && step === target.step;
}

export type AutoPlayInputs = {
  enabled: boolean;
  running: boolean;
  itemId: number | string;
  step: number;
  maxStep: number;
  stack: StackFrame[];
  atBranchPicker: boolean;
  choiceKeys: readonly string[];
  ttsSettled: boolean;
  playedAudio: boolean;
  /** The comment of the step, so a change of text alone chooses again. */
  comment: string | null;
};

export type AutoPlayCallbacks = {
  setStep: (n: number) => void;
  onPickChoice: (index: number) => boolean;
  onReturnToFork: () => boolean;
  onGetReturnTarget: () => NavTarget | null;
  onStepBack: () => boolean;
  onAnnounceReturn: () => Promise<boolean>;
  onResetLine: () => void;
  onSeedKeys: () => { visited: string[]; known: string[] };
  onStop: () => void;
  /** Stops narration when the run is switched off. */
  stopNarration: () => void;
  /** Told whenever the machine's state changes. */
  onStateChange?: (state: AutoPlayState) => void;
};

function inputsKey(i: AutoPlayInputs): string {
  return JSON.stringify([
    i.step,
    i.maxStep,
    i.stack,
    i.atBranchPicker,
    i.choiceKeys,
    i.ttsSettled,
    i.playedAudio,
    i.comment,
  ]);
}

export class BookAutoPlayMachine {
  state: AutoPlayState = 'idle';
  private visited = new Set<string>();
  private known: string[] = [];
  private target: NavTarget | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private inputs: AutoPlayInputs | null = null;
  private lastKey = '';
  private itemId: number | string | null = null;
  /** Counts state entries, so a late promise or timer of an older state does nothing. */
  private epoch = 0;

  constructor(private readonly cb: AutoPlayCallbacks) {}

  get returning(): boolean {
    return this.state === 'announcing' || this.state === 'rewinding';
  }

  /** Feeds the reader's current values; call after every render that may have changed them. */
  update(inputs: AutoPlayInputs): void {
    const previous = this.inputs;
    this.inputs = inputs;
    if (!(inputs.enabled && inputs.running)) {
      if (this.state !== 'idle') {
        this.cb.stopNarration();
        this.enter('idle');
      }
      this.itemId = null;
      return;
    }
    if (this.state === 'idle' || this.itemId !== inputs.itemId) {
      this.start(inputs);
      return;
    }
    const key = inputsKey(inputs);
    if (previous && key === this.lastKey) return;
    this.lastKey = key;
    if (this.state === 'playing') this.choose();
    else if (this.state === 'rewinding') this.rewind();
  }

  /** Cancels every timer; the reader calls it when it unmounts. */
  dispose(): void {
    this.clearTimer();
    this.epoch++;
    this.state = 'idle';
  }

  private start(inputs: AutoPlayInputs): void {
    this.itemId = inputs.itemId;
    const seed = this.cb.onSeedKeys();
    this.visited = new Set(seed.visited);
    this.known = [...seed.known];
    this.target = null;
    this.cb.onResetLine();
    this.lastKey = inputsKey(inputs);
    this.enter('playing');
    // The start delay is nothing, so playing begins at once.
    this.choose();
  }

  private enter(state: AutoPlayState): void {
    this.clearTimer();
    this.epoch++;
    const changed = state !== this.state;
    this.state = state;
    if (state === 'ending') {
      this.later(BOOK_AUTO_PLAY_NEXT_MS, () => this.cb.onStop());
    }
    if (changed) this.cb.onStateChange?.(state);
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private later(ms: number, run: () => void): void {
    this.clearTimer();
    const epoch = this.epoch;
    this.timer = setTimeout(() => {
      this.timer = null;
      if (epoch === this.epoch) run();
    }, ms);
  }

  private choose(): void {
    this.clearTimer();
    const i = this.inputs!;
    if (!i.ttsSettled) return;
    for (const key of i.choiceKeys) if (!this.known.includes(key)) this.known.push(key);
    const action = bookAutoPlayPlayingAction({
      step: i.step,
      maxStep: i.maxStep,
      atBranchPicker: i.atBranchPicker,
      nextUnvisitedIndex: bookAutoPlayNextUnvisitedIndex(i.choiceKeys, this.visited),
      canReturnToFork: bookAutoPlayCanReturnToFork(i.stack),
      hasUnvisitedRemaining: bookAutoPlayHasUnvisitedRemaining(this.known, this.visited),
    });
    this.later(bookAutoPlayHoldMs(i.playedAudio, i.step), () => this.act(action));
  }

  private act(action: AutoPlayAction): void {
    const i = this.inputs!;
    switch (action) {
      case 'step':
        this.cb.setStep(Math.min(i.maxStep, i.step + 1));
        return;
      case 'pick': {
        const index = bookAutoPlayNextUnvisitedIndex(i.choiceKeys, this.visited);
        if (index === null) return this.enter('ending');
        this.visited.add(i.choiceKeys[index]);
        if (!this.cb.onPickChoice(index)) this.enter('ending');
        return;
      }
      case 'return-fork': {
        const target = this.cb.onGetReturnTarget();
        if (!target) return this.enter('ending');
        this.target = target;
        this.enter('announcing');
        this.announce();
        return;
      }
      case 'end':
        this.enter('ending');
    }
  }

  private announce(): void {
    const epoch = this.epoch;
    const toRewinding = () => {
      if (epoch !== this.epoch) return;
      this.enter('rewinding');
      this.rewind();
    };
    this.cb.onAnnounceReturn().then(
      (played) => {
        if (epoch !== this.epoch) return;
        if (played) toRewinding();
        else this.later(BOOK_AUTO_PLAY_ANNOUNCE_FALLBACK_MS, toRewinding);
      },
      () => {
        if (epoch === this.epoch) this.later(BOOK_AUTO_PLAY_ANNOUNCE_FALLBACK_MS, toRewinding);
      },
    );
  }

  private rewind(): void {
    const i = this.inputs!;
    if (bookAutoPlayAtTarget(i.stack, i.step, this.target)) {
      this.enter('playing');
      this.choose();
      return;
    }
    this.later(BOOK_AUTO_PLAY_REWIND_MS, () => {
      if (this.cb.onStepBack()) return; // the changed step brings the next check
      if (this.cb.onReturnToFork()) {
        this.enter('playing');
        this.choose();
      } else {
        this.enter('ending');
      }
    });
  }
}
