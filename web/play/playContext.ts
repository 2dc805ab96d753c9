// What the parts of a play session share: the position, the engine session,
// the clock, and the game's change propagation. The game owns one context
// and hands it to its turn scheduler and its hint and coach controllers.

import type { EngineSession } from './engineSession';
import type { PlayPosition } from './playPosition';

/** Time and timers, injectable so that tests can drive them. */
export interface GameClock {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const REAL_CLOCK: GameClock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export interface PlayContext {
  readonly position: PlayPosition;
  readonly session: EngineSession;
  readonly clock: GameClock;
  /** The engine plays the side to move. */
  isEngineTurn(): boolean;
  /** Marks the game changed; it settles and publishes once the outermost batch ends. */
  changed(): void;
  /** Runs `change` as one step: the game settles once afterwards. */
  batch(change: () => void): void;
}
