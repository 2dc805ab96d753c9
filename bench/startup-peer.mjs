// Launches the start-up benchmark's peer, a minimal Qt WebEngine program
// (bench/startup-peer/, built by its build.sh), the way the end-to-end helper
// launches the application: offscreen, its own HOME, a DevTools port, and
// playwright attached over it. Resolves with its first contentful paint
// (from the launch) once the page has painted.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, profileEnv } from '../tests/e2e/app.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const PEER_BIN = join(ROOT, 'build', 'startup-peer', 'startup-peer');
const PEER_PAGE = join(ROOT, 'bench', 'startup-peer', 'index.html');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function poll(what, fn, proc, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (proc.exitCode !== null) throw new Error(`${what}: the peer exited with code ${proc.exitCode}`);
    try {
      const v = await fn();
      if (v) return v;
    } catch {}
    await sleep(20);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Starts the peer; resolves with {proc, fcp (ms from launch), close()}. */
export async function launchPeer() {
  if (!existsSync(PEER_BIN)) throw new Error(`no peer at ${PEER_BIN}: run bash bench/startup-peer/build.sh`);
  const home = mkdtempSync(join(tmpdir(), 'corvessa-peer-'));
  const port = await freePort();
  const startedAt = Date.now();
  const proc = spawn(PEER_BIN, [PEER_PAGE], {
    env: { ...profileEnv(home), QTWEBENGINE_REMOTE_DEBUGGING: String(port) },
    stdio: 'ignore',
  });
  const exited = new Promise((r) => proc.once('exit', r));
  let browser;
  const close = async () => {
    try {
      await browser?.close();
    } catch {}
    if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
    const timer = setTimeout(() => proc.kill('SIGKILL'), 10000);
    await exited;
    clearTimeout(timer);
    rmSync(home, { recursive: true, force: true });
  };
  try {
    await poll('the DevTools endpoint', async () => (await fetch(`http://127.0.0.1:${port}/json/version`)).ok, proc);
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    const page = await poll(
      'the peer page',
      async () =>
        browser
          .contexts()
          .flatMap((c) => c.pages())
          .find((p) => p.url().startsWith('peer://')),
      proc,
    );
    const fcpAt = await poll(
      'the first contentful paint',
      () =>
        page.evaluate(() => {
          const p = performance.getEntriesByName('first-contentful-paint')[0];
          return p ? performance.timeOrigin + p.startTime : 0;
        }),
      proc,
    );
    return { proc, page, fcp: fcpAt - startedAt, close };
  } catch (e) {
    await close();
    throw e;
  }
}
