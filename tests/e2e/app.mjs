// Launches the real application offscreen and drives its page over the
// DevTools protocol with playwright-core 1.44.1.
//
//   const app = await launchApp({ home, env, args });
//   await app.page.evaluate(...);
//   await app.invoke('kv_get', { key: 'k' });   // -> { ok, value } or { ok: false, error }
//   await app.waitForPage('the title', () => document.title === 'x');
//   await app.close();            // SIGTERM, waits for a clean exit
//
// Each launch gets a temporary HOME (pass `home` to reuse one across
// restarts), its own DevTools port and the web engine's sandbox switched off
// when running as root. Set CORVESSA_BIN to try another build of the program.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const APP_BIN = process.env.CORVESSA_BIN || join(ROOT, 'build', 'corvessa');
export const APP_ORIGIN = 'corvessa://app';

// Chromium 102 of the web engine does not know Browser.setDownloadBehavior
// the way playwright asks for it; the failure is harmless, so ignore it.
const pwDir = dirname(require.resolve('playwright-core/package.json'));
const { CRSession } = require(join(pwDir, 'lib/server/chromium/crConnection.js'));
if (!CRSession.prototype.__corvessaPatched) {
  const send = CRSession.prototype.send;
  CRSession.prototype.send = async function (method, params) {
    if (method === 'Browser.setDownloadBehavior') {
      try {
        return await send.call(this, method, params);
      } catch {
        return {};
      }
    }
    return send.call(this, method, params);
  };
  CRSession.prototype.__corvessaPatched = true;
}
const { chromium } = require('playwright-core');

const running = new Set();
function killLeftovers() {
  for (const proc of running) {
    try {
      process.kill(proc.pid, 'SIGKILL');
    } catch {}
  }
}
process.once('exit', killLeftovers);
for (const sig of ['SIGINT', 'SIGTERM']) {
  process.once(sig, () => {
    killLeftovers();
    process.exit(130);
  });
}

// A port for a DevTools server, drawn below the kernel's ephemeral range so
// that an outgoing connection of another process (the suites run side by side)
// cannot take it between this check and the program's own bind. The web engine
// takes no port 0, so a bind that still fails is retried by launchApp.
const PORTS = { from: 20000, to: 32000 };
export async function freePort() {
  for (;;) {
    const port = PORTS.from + Math.floor(Math.random() * (PORTS.to - PORTS.from));
    const free = await new Promise((res) => {
      const srv = createServer();
      srv.unref();
      srv.once('error', () => res(false));
      srv.listen(port, '127.0.0.1', () => srv.close(() => res(true)));
    });
    if (free) return port;
  }
}

// What the web engine prints when its DevTools server could not bind its port.
const DEVTOOLS_BIND_FAILED = 'Cannot start http server for devtools';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(what, fn, timeoutMs, proc, giveUp) {
  const end = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < end) {
    if (proc && proc.exitCode !== null) throw new Error(`${what}: the application exited with code ${proc.exitCode}`);
    giveUp?.();
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      lastError = e;
    }
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
}

/** The environment of a run on the profile in `home`: offscreen, its own per-user folders. */
export function profileEnv(home) {
  return {
    ...process.env,
    QT_QPA_PLATFORM: 'offscreen',
    HOME: home,
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: home,
    ...(process.getuid && process.getuid() === 0 ? { QTWEBENGINE_DISABLE_SANDBOX: '1' } : {}),
  };
}

/**
 * @param {{home?: string, env?: Record<string,string>, args?: string[], timeoutMs?: number, bin?: string}} [options]
 *   bin: another build of the program for this launch (a benchmark comparing two builds)
 */
export async function launchApp(options = {}) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await launchOnce(options);
    } catch (e) {
      if (!(e instanceof PortTaken) || attempt === 3) throw e;
    }
  }
}

class PortTaken extends Error {}

async function launchOnce(options) {
  const { env = {}, args = [], timeoutMs = 30000, bin = APP_BIN } = options;
  if (!existsSync(bin)) throw new Error(`no application at ${bin}: build it first (bash scripts/build.sh)`);
  const ownHome = !options.home;
  const home = options.home ?? mkdtempSync(join(tmpdir(), 'corvessa-e2e-'));
  const port = await freePort();
  const childEnv = { ...profileEnv(home), QTWEBENGINE_REMOTE_DEBUGGING: String(port), ...env };
  const startedAt = Date.now();
  const proc = spawn(bin, args, { env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  running.add(proc);
  let output = '';
  const keep = (d) => {
    output += d.toString();
    if (output.length > 200000) output = output.slice(-100000);
  };
  proc.stdout.on('data', keep);
  proc.stderr.on('data', keep);
  const exited = new Promise((res) => proc.once('exit', (code, signal) => res({ code, signal })));
  exited.then(() => running.delete(proc));

  let browser;
  try {
    await waitFor(
      'the DevTools endpoint',
      async () => (await fetch(`http://127.0.0.1:${port}/json/version`, { signal: AbortSignal.timeout(2000) })).ok,
      timeoutMs,
      proc,
      () => {
        if (output.includes(DEVTOOLS_BIND_FAILED)) throw new PortTaken(`port ${port} was taken`);
      },
    );
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { timeout: timeoutMs });
    const page = await waitFor(
      'the app page',
      async () =>
        browser
          .contexts()
          .flatMap((c) => c.pages())
          .find((p) => p.url().startsWith(APP_ORIGIN)),
      timeoutMs,
      proc,
    );
    // Polling from here: the page's content security policy forbids the
    // string evaluation that page.waitForFunction relies on.
    await waitFor(
      'the bridge',
      () => page.evaluate(() => typeof window.__CORVESSA_IPC__ === 'object'),
      timeoutMs,
      proc,
    );
    await page.waitForLoadState('load', { timeout: timeoutMs });

    let closed = false;
    const close = async ({ timeoutMs: closeTimeout = 15000 } = {}) => {
      if (closed) return exited;
      closed = true;
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      let timer;
      const result = await Promise.race([
        exited,
        new Promise((r) => (timer = setTimeout(() => r(null), closeTimeout))),
      ]);
      clearTimeout(timer);
      try {
        await browser.close();
      } catch {}
      if (!result) {
        proc.kill('SIGKILL');
        await exited;
        if (ownHome) rmSync(home, { recursive: true, force: true });
        throw new Error(`the application did not quit within ${closeTimeout} ms\n${output}`);
      }
      if (ownHome) rmSync(home, { recursive: true, force: true });
      return result;
    };

    // Calls a host command from the page through its internal bridge global.
    const invoke = (command, args) =>
      page.evaluate(
        async ([c, a]) => {
          try {
            return {
              ok: true,
              value: await window.__CORVESSA_IPC__.invoke(c, a === undefined ? '{}' : JSON.stringify(a)),
            };
          } catch (e) {
            return { ok: false, error: e };
          }
        },
        [command, args],
      );

    // Waits until `fn` evaluated in the page gives a truthy value and returns it.
    const waitForPage = (what, fn, arg, ms = timeoutMs) => waitFor(what, () => page.evaluate(fn, arg), ms, proc);

    return { page, browser, proc, home, port, startedAt, invoke, waitForPage, close, output: () => output, exited };
  } catch (e) {
    proc.kill('SIGKILL');
    await exited;
    try {
      await browser?.close();
    } catch {}
    if (ownHome) rmSync(home, { recursive: true, force: true });
    e.message += `\n--- application output ---\n${output}`;
    throw e;
  }
}
