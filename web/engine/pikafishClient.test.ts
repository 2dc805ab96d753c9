import test from 'node:test';
import assert from 'node:assert/strict';

import { createPikafishEngine, type PikafishEngineApi } from '../platform/host/engine';
import { PIKAFISH_NOT_IN_BROWSER, createPikafishLifecycle } from './pikafishLifecycle';
import { NNUE_NOT_ON_DESKTOP, createNnueEnsurer, type NnueStatus } from './pikafishNnue';

import { fakeBridge, tick } from './testkit/fakeBridge';

test('the facade maps calls and events, and a listener removed early never delivers', async () => {
  const fb = fakeBridge();
  const engine = createPikafishEngine({ isDesktop: () => true, loadBridge: async () => fb.bridge });
  const lines: string[] = [];
  const errors: string[] = [];
  let release!: () => void;
  fb.holdListens(new Promise<void>((r) => (release = r)));
  const early = engine.addOutputListener(({ line }) => lines.push(`early:${line}`));
  early.remove();
  release();
  const out = engine.addOutputListener(({ line }) => lines.push(line));
  engine.addErrorListener(({ message }) => errors.push(message));
  await tick();
  await tick();
  assert.equal(fb.listenerCount('pikafish:output'), 1);
  fb.emit('pikafish:output', 'readyok');
  fb.emit('pikafish:error', 'boom');
  assert.deepEqual(lines, ['readyok']);
  assert.deepEqual(errors, ['boom']);
  out.remove();
  assert.equal(fb.listenerCount('pikafish:output'), 0);

  engine.sendCommand('isready');
  engine.setNetworkPath('/n.nnue');
  await tick();
  assert.deepEqual(
    fb.calls.map((c) => [c.cmd, c.args]),
    [
      ['pikafish_send', { line: 'isready' }],
      ['pikafish_set_network_path', { path: '/n.nnue' }],
    ],
  );
  // Their failures are not observed (no unhandled rejection).
  fb.fail('pikafish_send', 'Pikafish not running');
  fb.answer('pikafish_set_network_path');
  const started = engine.start();
  await tick();
  fb.fail('pikafish_start', 'Pikafish already running');
  await assert.rejects(started, (e) => e === 'Pikafish already running');
});

test('outside the desktop the facade refuses or does nothing', async () => {
  const engine = createPikafishEngine({ isDesktop: () => false, loadBridge: () => assert.fail('no bridge') });
  await assert.rejects(engine.start());
  assert.throws(() => engine.sendCommand('uci'), /PikafishEngine is not available on web\./);
  await engine.stop();
  engine.setNetworkPath('/x');
  engine.addOutputListener(() => {}).remove();
});

function recordingEngine() {
  const log: string[] = [];
  let startFailure: unknown = null;
  const engine: PikafishEngineApi = {
    async start() {
      log.push('start');
      if (startFailure) throw startFailure;
    },
    sendCommand: (line) => log.push(`send ${line}`),
    async stop() {
      log.push('stop');
    },
    setNetworkPath: (path) => log.push(`network ${path}`),
    addOutputListener: () => ({ remove() {} }),
    addErrorListener: () => ({ remove() {} }),
  };
  return { engine, log, failStartWith: (e: unknown) => (startFailure = e) };
}

test('shared start and stop: one process for many screens, the last one out stops it', async () => {
  const r = recordingEngine();
  let ensured = 0;
  const life = createPikafishLifecycle({
    isDesktop: () => true,
    engine: r.engine,
    ensureNnue: async () => {
      ensured += 1;
      return '/data/pikafish.nnue';
    },
    hostInfo: () => ({ platform: 'web', totalMemory: null, hardwareConcurrency: 12 }),
    storedOptions: () => ({ threads: null, hashMb: 256 }),
  });
  await Promise.all([life.start(), life.start()]);
  assert.equal(life.count(), 2);
  assert.equal(ensured, 1);
  assert.deepEqual(r.log, [
    'start',
    'network /data/pikafish.nnue',
    'send setoption name Threads value 6',
    'send setoption name Hash value 256',
  ]);
  r.log.length = 0;
  await life.reapplyOptions();
  assert.deepEqual(r.log, ['send setoption name Threads value 6', 'send setoption name Hash value 256']);
  r.log.length = 0;
  await life.stop();
  assert.deepEqual(r.log, []);
  await life.stop();
  assert.deepEqual(r.log, ['stop']);
  await life.stop();
  await life.reapplyOptions();
  assert.deepEqual(r.log, ['stop']);
  assert.equal(life.count(), 0);
});

test('a failed start gives the count back and the next start tries again', async () => {
  const r = recordingEngine();
  let online = false;
  const life = createPikafishLifecycle({
    isDesktop: () => true,
    engine: r.engine,
    ensureNnue: async () => {
      if (!online) throw new Error('NNUE download request failed: offline');
      return '/n';
    },
    hostInfo: () => ({ platform: 'web', totalMemory: null, hardwareConcurrency: null }),
    storedOptions: () => ({ threads: null, hashMb: null }),
  });
  await assert.rejects(life.start(), /offline/);
  assert.equal(life.count(), 0);
  online = true;
  await life.start();
  assert.equal(life.count(), 1);
  assert.deepEqual(r.log.slice(0, 2), ['start', 'network /n']);

  const r2 = recordingEngine();
  r2.failStartWith('Pikafish already running');
  const life2 = createPikafishLifecycle({
    isDesktop: () => true,
    engine: r2.engine,
    ensureNnue: async () => '/n',
    hostInfo: () => ({ platform: 'web', totalMemory: null, hardwareConcurrency: null }),
    storedOptions: () => ({ threads: null, hashMb: null }),
  });
  const results = await Promise.allSettled([life2.start(), life2.stop(), life2.start()]);
  assert.deepEqual(
    results.map((x) => x.status),
    ['rejected', 'fulfilled', 'rejected'],
  );
  assert.equal(life2.count(), 0);
  assert.ok(!r2.log.includes('stop'), 'nothing to stop after failed starts');

  const browser = createPikafishLifecycle({
    isDesktop: () => false,
    engine: r.engine,
    ensureNnue: async () => '/n',
    hostInfo: () => ({ platform: 'web', totalMemory: null, hardwareConcurrency: null }),
    storedOptions: () => ({ threads: null, hashMb: null }),
  });
  await assert.rejects(browser.start(), (e: Error) => e.message === PIKAFISH_NOT_IN_BROWSER);
  assert.equal(browser.count(), 0);
});

test('ensurePikafishNnue: one host call for all callers, progress capped below 1', async () => {
  const fb = fakeBridge();
  const nnue = createNnueEnsurer({
    isDesktop: () => true,
    loadBridge: async () => fb.bridge,
    url: 'https://origin/pikafish/desktop/pikafish.nnue',
    expectedSize: 1000,
  });
  const seen: NnueStatus[] = [];
  const unsubscribe = nnue.subscribe((s) => seen.push(s));
  const a = nnue.ensure();
  const b = nnue.ensure();
  assert.equal(a, b);
  await tick();
  await tick();
  assert.deepEqual(
    fb.calls.map((c) => [c.cmd, c.args]),
    [['pikafish_ensure_nnue', { url: 'https://origin/pikafish/desktop/pikafish.nnue', expectedSize: 1000 }]],
  );
  fb.emit('pikafish:nnue-progress', { bytesWritten: 500, total: 1000 });
  fb.emit('pikafish:nnue-progress', { bytesWritten: 1000, total: 1000 });
  fb.emit('pikafish:nnue-progress', { bytesWritten: 10, total: 0 });
  fb.answer('pikafish_ensure_nnue', '/data/pikafish/pikafish.nnue');
  assert.equal(await a, '/data/pikafish/pikafish.nnue');
  assert.deepEqual(seen, [
    { phase: 'idle' },
    { phase: 'checking' },
    { phase: 'downloading', progress: { bytesWritten: 0, fraction: null } },
    { phase: 'downloading', progress: { bytesWritten: 500, fraction: 0.5 } },
    { phase: 'downloading', progress: { bytesWritten: 1000, fraction: 0.99 } },
    { phase: 'downloading', progress: { bytesWritten: 10, fraction: null } },
    { phase: 'ready', path: '/data/pikafish/pikafish.nnue' },
  ]);
  assert.equal(fb.listenerCount('pikafish:nnue-progress'), 0);

  // The slot is free again: the next call asks the host once more.
  const c = nnue.ensure();
  await tick();
  await tick();
  fb.fail('pikafish_ensure_nnue', 'NNUE download HTTP error: HTTP status client error (404 Not Found) for url (x)');
  await assert.rejects(c, (e) => typeof e === 'string' && e.startsWith('NNUE download HTTP error'));
  assert.deepEqual(nnue.getStatus(), {
    phase: 'error',
    message: 'NNUE download HTTP error: HTTP status client error (404 Not Found) for url (x)',
  });
  unsubscribe();
  nnue.prefetch();
  await tick();
  await tick();
  fb.fail('pikafish_ensure_nnue', new Error('offline'));
  await tick();
  assert.deepEqual(nnue.getStatus(), { phase: 'error', message: 'offline' });
});

test('ensurePikafishNnue outside the desktop rejects; prefetch does nothing', async () => {
  const nnue = createNnueEnsurer({
    isDesktop: () => false,
    loadBridge: () => assert.fail('no bridge'),
    url: 'u',
    expectedSize: 1,
  });
  await assert.rejects(nnue.ensure(), (e: Error) => e.message === NNUE_NOT_ON_DESKTOP);
  nnue.prefetch();
  assert.deepEqual(nnue.getStatus(), { phase: 'idle' });
});
