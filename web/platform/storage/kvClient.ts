// The host's key-value commands. Writes and removals of one key are chained,
// so they reach the host in call order and never overlap; reads are not.

type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

let invokeFn: Promise<Invoke> | undefined;
function bridgeInvoke(): Promise<Invoke> {
  invokeFn ??= import('../bridge').then((m) => m.invoke as Invoke);
  return invokeFn;
}

async function call(cmd: string, args: Record<string, unknown>): Promise<unknown> {
  const invoke = await bridgeInvoke();
  return invoke(cmd, args);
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
  const value = await call('kv_get', { key });
  return typeof value === 'string' ? value : null;
}

/** The stored keys that begin with `prefix`, sorted. */
export async function desktopKvList(prefix: string): Promise<string[]> {
  const value = await call('kv_list', { prefix });
  return Array.isArray(value) ? value.filter((k): k is string => typeof k === 'string') : [];
}

export function desktopKvSet(key: string, value: string): Promise<void> {
  return enqueue(key, async () => {
    await call('kv_set', { key, value });
  });
}

export function desktopKvRemove(key: string): Promise<void> {
  return enqueue(key, async () => {
    await call('kv_remove', { key });
  });
}
