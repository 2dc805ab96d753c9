// A bridge whose answers a test gives by hand, for modules that talk to the
// host through commands and events.
import assert from 'node:assert/strict';

import type { HostBridge } from '../../platform/host/hostBridge';

export const tick = () => new Promise((r) => setTimeout(r, 0));

/** A bridge whose answers the test gives by hand. */
export function fakeBridge() {
  const calls: {
    cmd: string;
    args?: Record<string, unknown>;
    resolve: (v: unknown) => void;
    reject: (e: unknown) => void;
  }[] = [];
  const listeners = new Map<string, Set<(e: { payload: unknown }) => void>>();
  let listenDelay: Promise<void> = Promise.resolve();
  const bridge: HostBridge = {
    invoke(cmd, args) {
      return new Promise((resolve, reject) => calls.push({ cmd, args, resolve, reject }));
    },
    async listen(event, handler) {
      await listenDelay;
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    },
  };
  return {
    bridge,
    calls,
    emit(event: string, payload: unknown) {
      for (const h of listeners.get(event) ?? []) h({ payload });
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    holdListens(p: Promise<void>) {
      listenDelay = p;
    },
    answer(cmd: string, value: unknown = null) {
      const i = calls.findIndex((c) => c.cmd === cmd);
      assert.ok(i >= 0, `no pending ${cmd}`);
      calls.splice(i, 1)[0].resolve(value);
    },
    fail(cmd: string, error: unknown) {
      const i = calls.findIndex((c) => c.cmd === cmd);
      assert.ok(i >= 0, `no pending ${cmd}`);
      calls.splice(i, 1)[0].reject(error);
    },
  };
}
