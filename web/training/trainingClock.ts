// The one clock the training screens read: schedules, due lists and badges ask
// here for "now". Test builds (EXPO_PUBLIC_TEST_HOOKS=1 at export time) may move
// it forward to see tomorrow's reviews; in any other build the setting is
// inlined as false and the offset can never change.
import { TEST_HOOKS_ENABLED as TEST_HOOKS } from '../platform/testHooks';

let offsetMs = 0;
const listeners = new Set<() => void>();

export function trainingNow(): number {
  return Date.now() + offsetMs;
}

export const testClockAvailable = (): boolean => TEST_HOOKS;

/** Moves the clock by the given offset from real time; ignored outside test builds. */
export function setTestClockOffset(ms: number): boolean {
  if (!TEST_HOOKS || !Number.isFinite(ms)) return false;
  offsetMs = ms;
  for (const l of listeners) l();
  return true;
}

/** Called whenever the test clock is moved, so screens that hold a time can take it again. */
export function onClockMoved(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}
