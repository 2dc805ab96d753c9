import test from 'node:test';
import assert from 'node:assert/strict';
import { eagerRouteContext, firstScreenRoutesReady, type RouteContext } from './firstScreenRoutes';

type Pending = { resolve: (m: unknown) => void; reject: (e: unknown) => void };

/** A lazy route context like the bundler's: every call starts a load and returns its promise. */
function lazyContext(keys: string[]) {
  const calls: string[] = [];
  const pending = new Map<string, Pending[]>();
  const context = Object.assign(
    (key: string) => {
      calls.push(key);
      return new Promise((resolve, reject) => {
        pending.set(key, [...(pending.get(key) ?? []), { resolve, reject }]);
      });
    },
    { keys: () => keys, resolve: (k: string) => `resolved:${k}`, id: 'routes' },
  ) as RouteContext;
  const settle = (key: string, outcome: { module?: unknown; error?: unknown }) => {
    for (const p of pending.get(key) ?? []) {
      if ('error' in outcome) p.reject(outcome.error);
      else p.resolve(outcome.module);
    }
    pending.delete(key);
  };
  return { context, calls, settle };
}

const tick = () => new Promise((r) => setImmediate(r));

test('the first screen routes start loading at once and are then answered without a promise', async () => {
  const lazy = lazyContext(['./_layout.tsx', './(tabs)/_layout.tsx', './(tabs)/index.tsx', './play.tsx']);
  const eager = eagerRouteContext(lazy.context);
  assert.deepEqual(lazy.calls, ['./_layout.tsx', './(tabs)/_layout.tsx', './(tabs)/index.tsx']);

  // Not in yet: the router gets the bundler's promise, as without the wrapper.
  assert.ok(eager.context('./_layout.tsx') instanceof Promise);

  const layout = { default: 'Root' };
  lazy.settle('./_layout.tsx', { module: layout });
  await eager.loaded('./_layout.tsx');
  assert.equal(eager.context('./_layout.tsx'), layout);

  let ready = false;
  void eager.ready.then(() => (ready = true));
  await tick();
  assert.equal(ready, false, 'ready waits for every first-screen route');
  lazy.settle('./(tabs)/_layout.tsx', { module: { default: 'Tabs' } });
  lazy.settle('./(tabs)/index.tsx', { module: { default: 'Home' } });
  await eager.ready;
  assert.deepEqual(eager.context('./(tabs)/index.tsx'), { default: 'Home' });
  assert.equal(await firstScreenRoutesReady(), undefined);

  // Other routes stay lazy, and the context's list and names pass through.
  assert.ok(eager.context('./play.tsx') instanceof Promise);
  assert.deepEqual(eager.context.keys(), lazy.context.keys());
  assert.equal(eager.context.resolve?.('./play.tsx'), 'resolved:./play.tsx');
  assert.equal(eager.context.id, 'routes');
});

test('a route that fails to load does not hold the boot and is asked for again later', async () => {
  const lazy = lazyContext(['./_layout.tsx', './(tabs)/_layout.tsx', './(tabs)/index.tsx']);
  const eager = eagerRouteContext(lazy.context);
  lazy.settle('./_layout.tsx', { module: { default: 'Root' } });
  lazy.settle('./(tabs)/_layout.tsx', { error: new Error('chunk failed') });
  lazy.settle('./(tabs)/index.tsx', { module: { default: 'Home' } });
  await eager.ready;
  await eager.loaded('./(tabs)/_layout.tsx');
  const again = eager.context('./(tabs)/_layout.tsx');
  assert.ok(again instanceof Promise, 'the router loads it itself and reports a failure');
  assert.equal(lazy.calls.filter((k) => k === './(tabs)/_layout.tsx').length, 2);
});

test('routes the app does not have are not loaded', async () => {
  const lazy = lazyContext(['./_layout.tsx']);
  const eager = eagerRouteContext(lazy.context);
  assert.deepEqual(lazy.calls, ['./_layout.tsx']);
  lazy.settle('./_layout.tsx', { module: {} });
  await eager.ready;
  await eager.loaded('./(tabs)/index.tsx');
});
