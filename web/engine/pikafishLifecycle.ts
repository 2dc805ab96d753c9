// One engine process shared by every screen. Starts, stops and option
// updates run one after another on a serial queue; a reference count decides
// when the process really starts and stops.

import { isDesktopShell } from '../platform/host/hostBridge';
import { PikafishEngine, type PikafishEngineApi } from '../platform/host/engine';
import { ensurePikafishNnue } from './pikafishNnue';
import {
  pikafishHostInfo,
  pikafishUciOptionCommands,
  resolvePikafishUciOptions,
  type PikafishHostInfo,
} from './pikafishUciOptions';
import { useEngineSettingsStore } from './engineSettingsStore';

export const PIKAFISH_NOT_IN_BROWSER =
  'Pikafish is not available in the browser. Use the macOS/Windows desktop app or iOS/Android.';

export interface PikafishLifecycleDeps {
  isDesktop: () => boolean;
  engine: PikafishEngineApi;
  ensureNnue: () => Promise<string>;
  hostInfo: () => PikafishHostInfo;
  storedOptions: () => { threads: number | null; hashMb: number | null };
}

export interface PikafishLifecycle {
  start(): Promise<void>;
  stop(): Promise<void>;
  reapplyOptions(): Promise<void>;
  /** Screens currently holding the engine. */
  count(): number;
}

export function createPikafishLifecycle(deps: PikafishLifecycleDeps): PikafishLifecycle {
  let count = 0;
  let tail: Promise<unknown> = Promise.resolve();

  function enqueue<T>(op: () => Promise<T>): Promise<T> {
    const result = tail.then(op, op);
    // The next operation waits for this one whether it worked or not.
    tail = result.catch(() => {});
    return result;
  }

  function sendOptions() {
    const options = resolvePikafishUciOptions(deps.hostInfo(), deps.storedOptions());
    for (const line of pikafishUciOptionCommands(options)) deps.engine.sendCommand(line);
  }

  return {
    start: () =>
      enqueue(async () => {
        count += 1;
        if (count !== 1) return;
        try {
          if (!deps.isDesktop()) throw new Error(PIKAFISH_NOT_IN_BROWSER);
          const path = await deps.ensureNnue();
          await deps.engine.start();
          deps.engine.setNetworkPath(path);
          sendOptions();
        } catch (error) {
          count -= 1;
          throw error;
        }
      }),
    stop: () =>
      enqueue(async () => {
        if (count <= 0) return;
        count -= 1;
        if (count === 0) {
          try {
            await deps.engine.stop();
          } catch {
            // The process is gone either way; nothing to tell the screen.
          }
        }
      }),
    reapplyOptions: () =>
      enqueue(async () => {
        if (count <= 0) return;
        try {
          sendOptions();
        } catch {
          // Options are a preference; a failed send must not break the queue.
        }
      }),
    count: () => count,
  };
}

const lifecycle = createPikafishLifecycle({
  isDesktop: isDesktopShell,
  engine: PikafishEngine,
  ensureNnue: ensurePikafishNnue,
  hostInfo: pikafishHostInfo,
  storedOptions: () => useEngineSettingsStore.getState().settings,
});

export const startPikafishEngine = (): Promise<void> => lifecycle.start();
export const stopPikafishEngine = (): Promise<void> => lifecycle.stop();
export const reapplyPikafishUciOptions = (): Promise<void> => lifecycle.reapplyOptions();
