// The host's key-value commands. Writes and removals of one key are chained,
// so they reach the host in call order and never overlap; reads are not.

import { HostCommand, type HostCommandName } from './commands';
import { loadHostBridge } from './hostBridge';

async function call(cmd: HostCommandName, args: Record<string, unknown>): Promise<unknown> {
  const bridge = await loadHostBridge();
  return bridge.invoke(cmd, args);
}

// The last operation queued for each key; lives as long as the page.
const lastOperation = new Map<string, Promise<unknown>>();

function enqueue(key: string, operation: () => Promise<void>): Promise<void> {
  const previous = lastOperation.get(key) ?? Promise.resolve();
  // Start after the previous one settles either way: a failed write does not
  // hold back the ones after it, and its failure reaches only its own caller.
  const next = previous.then(operation, operation);
  lastOperation.set(key, next);
  return next;
}

/** The stored text of `key`, or null when it has none. */
export async function desktopKvGet(key: string): Promise<string | null> {
  const value = await call(HostCommand.kvGet, { key });
  return typeof value === 'string' ? value : null;
}

/** The stored keys that begin with `prefix`, sorted. */
export async function desktopKvList(prefix: string): Promise<string[]> {
  const value = await call(HostCommand.kvList, { prefix });
  return Array.isArray(value) ? value.filter((k): k is string => typeof k === 'string') : [];
}

export function desktopKvSet(key: string, value: string): Promise<void> {
  return enqueue(key, async () => {
    await call(HostCommand.kvSet, { key, value });
  });
}

export function desktopKvRemove(key: string): Promise<void> {
  return enqueue(key, async () => {
    await call(HostCommand.kvRemove, { key });
  });
}
