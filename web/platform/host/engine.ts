// The page's handle on the host's engine commands and events. Sends are
// fire-and-forget: the dialogue itself tells whether the engine is alive.

import { HostCommand, HostEvent, type HostCommandName, type HostEventName } from './commands';
import { errorText, isDesktopShell, loadHostBridge, type HostBridge, type Unlisten } from './hostBridge';

export interface Subscription {
  remove(): void;
}

export interface PikafishEngineApi {
  start(): Promise<void>;
  sendCommand(line: string): void;
  stop(): Promise<void>;
  setNetworkPath(path: string): void;
  addOutputListener(callback: (event: { line: string }) => void): Subscription;
  addErrorListener(callback: (event: { message: string }) => void): Subscription;
}

export interface PikafishEngineDeps {
  isDesktop: () => boolean;
  loadBridge: () => Promise<HostBridge>;
}

export function createPikafishEngine(deps: PikafishEngineDeps): PikafishEngineApi {
  function fireAndForget(cmd: HostCommandName, args: Record<string, unknown>): void {
    deps
      .loadBridge()
      .then((b) => b.invoke(cmd, args))
      .catch(() => {});
  }

  function subscribe(event: HostEventName, deliver: (payload: unknown) => void): Subscription {
    let removed = false;
    let unlisten: Unlisten | null = null;
    if (deps.isDesktop()) {
      deps
        .loadBridge()
        .then((b) => b.listen(event, (e) => deliver(e.payload)))
        .then((u) => {
          // remove() may have come before the host confirmed the listener.
          if (removed) u();
          else unlisten = u;
        })
        .catch(() => {});
    }
    return {
      remove() {
        if (removed) return;
        removed = true;
        if (unlisten) {
          unlisten();
          unlisten = null;
        }
      },
    };
  }

  return {
    async start() {
      if (!deps.isDesktop()) throw new Error('Pikafish engine is unavailable on the web.');
      const bridge = await deps.loadBridge();
      await bridge.invoke(HostCommand.engineStart, {});
    },
    sendCommand(line: string) {
      if (!deps.isDesktop()) throw new Error('PikafishEngine is not available on web.');
      fireAndForget(HostCommand.engineSend, { line });
    },
    async stop() {
      if (!deps.isDesktop()) return;
      const bridge = await deps.loadBridge();
      await bridge.invoke(HostCommand.engineStop, {});
    },
    setNetworkPath(path: string) {
      if (!deps.isDesktop()) return;
      fireAndForget(HostCommand.engineSetNetworkPath, { path });
    },
    addOutputListener(callback) {
      return subscribe(HostEvent.engineOutput, (payload) => callback({ line: String(payload ?? '') }));
    },
    addErrorListener(callback) {
      return subscribe(HostEvent.engineError, (payload) => callback({ message: String(payload ?? '') }));
    },
  };
}

/** The one engine facade of the page. */
export const PikafishEngine: PikafishEngineApi = createPikafishEngine({
  isDesktop: isDesktopShell,
  loadBridge: loadHostBridge,
});

export { errorText };
