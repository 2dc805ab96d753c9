// Starts the peer window (build.sh) offscreen with a DevTools port and hands
// back its page, driven like the application's in the benchmarks.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, profileEnv } from '../../tests/e2e/app.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const PEER_HOST = join(ROOT, 'build/catalogue-peer/peer-host');
const PEER_PAGE = join(ROOT, 'build/catalogue-peer/index.html');

export async function launchPeer({ timeoutMs = 30000 } = {}) {
  const port = await freePort();
  const home = mkdtempSync(join(tmpdir(), 'corvessa-peer-'));
  const env = { ...profileEnv(home), QTWEBENGINE_REMOTE_DEBUGGING: String(port) };
  const proc = spawn(PEER_HOST, [PEER_PAGE], { env, stdio: 'ignore' });
  const exited = new Promise((r) => proc.once('exit', r));
  const end = Date.now() + timeoutMs;
  let browser;
  let page;
  try {
    while (!page) {
      if (Date.now() > end) throw new Error('the peer window did not come up');
      if (proc.exitCode !== null) throw new Error(`the peer window exited with code ${proc.exitCode}`);
      try {
        browser ??= await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { timeout: timeoutMs });
        page = browser
          .contexts()
          .flatMap((c) => c.pages())
          .find((p) => p.url().startsWith('file:'));
      } catch {}
      if (!page) await new Promise((r) => setTimeout(r, 100));
    }
  } catch (e) {
    proc.kill('SIGKILL');
    await exited;
    rmSync(home, { recursive: true, force: true });
    throw e;
  }
  const close = async () => {
    try {
      await browser.close();
    } catch {}
    if (proc.exitCode === null) proc.kill('SIGTERM');
    await exited;
    rmSync(home, { recursive: true, force: true });
  };
  return { page, close };
}
