// The line-level link to the shared engine that the game and the review talk
// through, and its real form over the desktop engine.
import { PikafishEngine } from '../platform/host/engine';
import { startPikafishEngine, stopPikafishEngine } from './pikafishLifecycle';

/** What the game needs from the shared engine. */
export interface EngineLink {
  /** Takes a reference on the shared engine (starting it when needed). */
  start(): Promise<void>;
  /** Gives the reference back. */
  stop(): Promise<void>;
  send(line: string): void;
  addOutputListener(callback: (event: { line: string }) => void): { remove(): void };
  addErrorListener(callback: (event: { message: string }) => void): { remove(): void };
}

export const pikafishEngineLink: EngineLink = {
  start: startPikafishEngine,
  stop: stopPikafishEngine,
  send: (line) => PikafishEngine.sendCommand(line),
  addOutputListener: (cb) => PikafishEngine.addOutputListener(cb),
  addErrorListener: (cb) => PikafishEngine.addErrorListener(cb),
};
