// The page's side of the desktop bridge: named host commands and host events.
// The host installs its primitives as `window.__CORVESSA_IPC__` before any
// page script runs; outside the desktop shell every call rejects.

import type { HostCommandName } from './commands';

export type Unlisten = () => void;
export type BridgeEvent<T = unknown> = { event: string; id: number; payload: T };

/** Large arguments by key: they travel as bodies of their own, not inside the argument text. */
export type BulkArgs = Record<string, string | Uint8Array | ArrayBuffer>;

type Ipc = {
  invoke(command: string, argsJson: string | null, bulk?: BulkArgs): Promise<unknown>;
  listen(event: string, handler: (e: BridgeEvent) => void): number;
  unlisten(id: number): void;
};

export const BRIDGE_UNAVAILABLE = 'desktop bridge unavailable';

function ipc(): Ipc | null {
  const g = globalThis as { __CORVESSA_IPC__?: Ipc };
  return g.__CORVESSA_IPC__ ?? null;
}

function bytesToArray(v: ArrayBuffer | ArrayBufferView): number[] {
  const view = v instanceof ArrayBuffer ? new Uint8Array(v) : new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
  return Array.from(view);
}

function isBytes(v: unknown): v is ArrayBuffer | Uint8Array {
  return v instanceof ArrayBuffer || v instanceof Uint8Array;
}

/**
 * The argument object as the host reads it: JSON text in which byte arrays
 * (Uint8Array, ArrayBuffer) become arrays of numbers 0..255. A whole payload
 * that is itself a byte array travels as a raw body: null here.
 */
export function encodeArgs(args?: unknown): string | null {
  if (args === undefined || args === null) return '{}';
  if (isBytes(args)) return null;
  return JSON.stringify(args, (_key, value) => (isBytes(value) ? bytesToArray(value) : value));
}

/**
 * Strings and byte arrays from this size on (UTF-16 units or bytes) are sent
 * as bodies of their own. An upload waits about 30 ms however small, but
 * takes little of the page's own time; inline, a value is escaped into JSON
 * three times on the page's thread (the arguments, the request, the
 * channel's message), about 15 ms for 200 KB, and calls made side by side
 * (an import's moves parts) overlap their waits but not that work. Measured
 * by bench/bulk-bench.mjs and bench/user-books-import-bench.mjs.
 */
export const BULK_ARGUMENT_THRESHOLD = 128 * 1024;

/**
 * The argument object split for the host: its large top-level strings and
 * byte arrays apart (`bulk`, absent when there are none), the rest as the
 * argument text of encodeArgs.
 */
export function splitArgs(args?: unknown): { argsJson: string | null; bulk?: BulkArgs } {
  if (args === undefined || args === null || isBytes(args) || typeof args !== 'object' || Array.isArray(args)) {
    return { argsJson: encodeArgs(args) };
  }
  let bulk: BulkArgs | undefined;
  let rest: Record<string, unknown> | undefined;
  for (const [key, value] of Object.entries(args)) {
    const large =
      typeof value === 'string'
        ? value.length >= BULK_ARGUMENT_THRESHOLD
        : isBytes(value) && value.byteLength >= BULK_ARGUMENT_THRESHOLD;
    if (!large) continue;
    bulk ??= {};
    rest ??= { ...(args as Record<string, unknown>) };
    bulk[key] = value as string | Uint8Array | ArrayBuffer;
    delete rest[key];
  }
  return bulk ? { argsJson: encodeArgs(rest), bulk } : { argsJson: encodeArgs(args) };
}

/**
 * Calls a host command. Resolves with its JSON answer (null for none) or an
 * ArrayBuffer for a binary answer; rejects with the host's error text.
 */
export function invoke<T = unknown>(
  cmd: HostCommandName,
  args?: Record<string, unknown> | ArrayBuffer | Uint8Array,
): Promise<T> {
  const bridge = ipc();
  if (!bridge) return Promise.reject(BRIDGE_UNAVAILABLE);
  let split: ReturnType<typeof splitArgs>;
  try {
    split = splitArgs(args);
  } catch (e) {
    return Promise.reject(String(e));
  }
  return (
    split.bulk ? bridge.invoke(cmd, split.argsJson, split.bulk) : bridge.invoke(cmd, split.argsJson)
  ) as Promise<T>;
}

/**
 * Registers a handler for a host event. Events sent before this resolves are
 * not delivered, so listen before starting the command whose events you want.
 */
export function listen<T = unknown>(event: string, handler: (e: BridgeEvent<T>) => void): Promise<Unlisten> {
  const bridge = ipc();
  if (!bridge) return Promise.reject(BRIDGE_UNAVAILABLE);
  const id = bridge.listen(event, handler as (e: BridgeEvent) => void);
  let active = true;
  return Promise.resolve(() => {
    if (!active) return;
    active = false;
    bridge.unlisten(id);
  });
}
