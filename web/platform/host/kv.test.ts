import test from 'node:test';
import assert from 'node:assert/strict';

import { desktopKvGet, desktopKvRemove, desktopKvSet } from './kv';

type Op = { cmd: string; args: { key: string; value?: string } };

// A host whose store changes only when a call finishes, after a delay chosen
// per call: calls that overlapped would apply out of order.
function installSlowHost(delayFor: (op: Op, n: number) => number, failFor: (op: Op, n: number) => string | null) {
  const store = new Map<string, string>();
  const started: string[] = [];
  let running = 0;
  let overlapped = false;
  let n = 0;
  (globalThis as Record<string, unknown>).__CORVESSA_IPC__ = {
    invoke(cmd: string, argsJson: string) {
      const op: Op = { cmd, args: JSON.parse(argsJson) };
      const index = n++;
      started.push(`${cmd}:${op.args.value ?? ''}`);
      if (cmd !== 'kv_get' && ++running > 1) overlapped = true;
      return new Promise((resolve, reject) => {
        setTimeout(
          () => {
            if (cmd !== 'kv_get') running--;
            const failure = failFor(op, index);
            if (failure) return reject(failure);
            if (cmd === 'kv_get') return resolve(store.has(op.args.key) ? store.get(op.args.key) : null);
            if (cmd === 'kv_set') store.set(op.args.key, op.args.value!);
            if (cmd === 'kv_remove') store.delete(op.args.key);
            resolve(null);
          },
          delayFor(op, index),
        );
      });
    },
    listen: () => 0,
    unlisten: () => {},
  };
  return { store, started, overlapped: () => overlapped };
}

const slowFirst = (_op: Op, n: number) => (n === 0 ? 30 : 1);

test('writes and removals of one key apply in call order', async () => {
  const host = installSlowHost(slowFirst, () => null);
  await Promise.all([desktopKvSet('k', '1'), desktopKvRemove('k'), desktopKvSet('k', '2')]);
  assert.equal(host.store.get('k'), '2');
  assert.deepEqual(host.started, ['kv_set:1', 'kv_remove:', 'kv_set:2']);
  assert.equal(host.overlapped(), false);
});

test('a failed write does not stop the ones queued after it', async () => {
  const host = installSlowHost(slowFirst, (_op, n) => (n === 0 ? 'No space left on device (os error 28)' : null));
  const first = desktopKvSet('q', '1');
  const removal = desktopKvRemove('q');
  const second = desktopKvSet('q', '2');
  await assert.rejects(first, (e) => e === 'No space left on device (os error 28)');
  await removal;
  await second;
  assert.equal(host.store.get('q'), '2');
});

test('different keys do not wait for each other', async () => {
  const host = installSlowHost(
    (op) => (op.args.key === 'slow' ? 40 : 1),
    () => null,
  );
  const slow = desktopKvSet('slow', 'a');
  await desktopKvSet('fast', 'b');
  assert.equal(host.store.get('fast'), 'b');
  assert.equal(host.store.has('slow'), false);
  await slow;
  assert.equal(host.store.get('slow'), 'a');
});

test('get answers the stored text, the empty text, or null', async () => {
  const host = installSlowHost(
    () => 1,
    () => null,
  );
  host.store.set('empty', '');
  host.store.set('text', '{"state":{},"version":1}');
  assert.equal(await desktopKvGet('empty'), '');
  assert.equal(await desktopKvGet('text'), '{"state":{},"version":1}');
  assert.equal(await desktopKvGet('missing'), null);
});

test('errors reach the caller as the host text', async () => {
  installSlowHost(
    () => 1,
    () => 'invalid kv key',
  );
  await assert.rejects(desktopKvGet('a..b'), (e) => e === 'invalid kv key');
  await assert.rejects(desktopKvSet('a..b', 'x'), (e) => e === 'invalid kv key');
});
