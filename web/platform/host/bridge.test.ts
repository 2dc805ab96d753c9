import test from 'node:test';
import assert from 'node:assert/strict';

import type { HostCommandName } from './commands';
import { BRIDGE_UNAVAILABLE, BULK_ARGUMENT_THRESHOLD, encodeArgs, invoke, listen, splitArgs } from './bridge';

type Handler = (e: { event: string; id: number; payload: unknown }) => void;

// A stand-in for the host's IPC global: records calls, answers from a table.
function installFakeIpc(answer: (cmd: string, argsJson: string | null) => Promise<unknown>) {
  const calls: Array<[string, string | null]> = [];
  const listeners = new Map<number, { event: string; handler: Handler }>();
  let next = 1;
  const ipc = {
    invoke(cmd: string, argsJson: string | null) {
      calls.push([cmd, argsJson]);
      return answer(cmd, argsJson);
    },
    listen(event: string, handler: Handler) {
      listeners.set(next, { event, handler });
      return next++;
    },
    unlisten(id: number) {
      listeners.delete(id);
    },
    emit(event: string, payload: unknown) {
      for (const [id, l] of listeners) if (l.event === event) l.handler({ event, id, payload });
    },
  };
  (globalThis as Record<string, unknown>).__CORVESSA_IPC__ = ipc;
  return { ipc, calls, listeners };
}

test('arguments travel as JSON with byte arrays as number lists', () => {
  const cases: Array<[unknown, string | null]> = [
    [undefined, '{}'],
    [{ key: 'k', value: 'v' }, '{"key":"k","value":"v"}'],
    [{ bytes: new Uint8Array([0, 7, 255]) }, '{"bytes":[0,7,255]}'],
    [{ bytes: new Uint8Array([1, 2, 3, 4]).subarray(1, 3) }, '{"bytes":[2,3]}'],
    [{ nested: { buf: new Uint8Array([9]).buffer } }, '{"nested":{"buf":[9]}}'],
    [{ headers: { a: 'b' } }, '{"headers":{"a":"b"}}'],
    [new Uint8Array([1, 2]), null],
    [new ArrayBuffer(3), null],
  ];
  for (const [args, json] of cases) assert.equal(encodeArgs(args), json);
});

test('invoke resolves with the answer and rejects with the error text', async () => {
  const binary = new Uint8Array([1, 2, 3]).buffer;
  const { calls } = installFakeIpc(async (cmd) => {
    if (cmd === 'kv_get') return 'stored';
    if (cmd === 'recognition_read_image') return binary;
    throw 'Command nope not found';
  });
  assert.equal(await invoke('kv_get', { key: 'k' }), 'stored');
  assert.equal(await invoke('recognition_read_image', { path: '/x.png' }), binary);
  await assert.rejects(invoke('nope' as HostCommandName), (e) => e === 'Command nope not found');
  assert.deepEqual(calls, [
    ['kv_get', '{"key":"k"}'],
    ['recognition_read_image', '{"path":"/x.png"}'],
    ['nope', '{}'],
  ]);
});

test('top-level strings and byte arrays from the threshold on travel apart', () => {
  const t = BULK_ARGUMENT_THRESHOLD;
  const text = (n: number) => 'ồ'.repeat(n);
  const bytes = (n: number) => new Uint8Array(n).fill(255);
  const cases: Array<[string, Record<string, unknown>, string[]]> = [
    ['a text just under', { key: 'k', value: text(t - 1) }, []],
    ['a text at the threshold', { key: 'k', value: text(t) }, ['value']],
    ['a text over it', { key: 'k', value: text(t + 1) }, ['value']],
    ['bytes just under', { bytes: bytes(t - 1) }, []],
    ['bytes at the threshold', { bytes: bytes(t) }, ['bytes']],
    ['an ArrayBuffer over it', { bytes: bytes(t + 1).buffer }, ['bytes']],
    ['nested values stay in the text', { nested: { value: text(t) } }, []],
    ['two large ones', { a: text(t), b: bytes(t), c: 1 }, ['a', 'b']],
  ];
  for (const [what, args, apart] of cases) {
    const split = splitArgs(args);
    assert.deepEqual(Object.keys(split.bulk ?? {}), apart, what);
    for (const key of apart) assert.equal(split.bulk?.[key], args[key], `${what}: the value itself, not a copy`);
    const inline = Object.fromEntries(Object.entries(args).filter(([k]) => !apart.includes(k)));
    assert.equal(split.argsJson, encodeArgs(inline), what);
  }
  assert.deepEqual(splitArgs(new Uint8Array(t)), { argsJson: null }, 'a raw body stays a raw body');
});

test('invoke hands the large arguments to the channel beside the text', async () => {
  const seen: unknown[][] = [];
  (globalThis as Record<string, unknown>).__CORVESSA_IPC__ = {
    invoke: async (...a: unknown[]) => {
      seen.push(a);
      return null;
    },
  };
  const value = 'x'.repeat(BULK_ARGUMENT_THRESHOLD);
  await invoke('kv_set', { key: 'k', value });
  await invoke('kv_set', { key: 'k', value: 'small' });
  assert.deepEqual(seen, [
    ['kv_set', '{"key":"k"}', { value }],
    ['kv_set', '{"key":"k","value":"small"}'],
  ]);
});

test('listen delivers payloads until unlistened, once per unlisten', async () => {
  const { ipc, listeners } = installFakeIpc(async () => null);
  const got: unknown[] = [];
  const unlisten = await listen('pikafish:output', (e) => got.push(e.payload));
  ipc.emit('pikafish:output', 'info depth 1');
  ipc.emit('pikafish:error', 'other event');
  ipc.emit('pikafish:output', 'bestmove a0a1');
  unlisten();
  unlisten();
  ipc.emit('pikafish:output', 'after');
  assert.deepEqual(got, ['info depth 1', 'bestmove a0a1']);
  assert.equal(listeners.size, 0);
});

test('outside the desktop shell every call rejects', async () => {
  delete (globalThis as Record<string, unknown>).__CORVESSA_IPC__;
  await assert.rejects(invoke('kv_get', { key: 'k' }), (e) => e === BRIDGE_UNAVAILABLE);
  await assert.rejects(
    listen('x', () => {}),
    (e) => e === BRIDGE_UNAVAILABLE,
  );
});
