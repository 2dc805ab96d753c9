// The window's own life on the real application: one copy per profile, a
// renderer that dies, scripts that open windows, and an engine start that a
// reload overtakes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

import { APP_BIN, APP_ORIGIN, launchApp, profileEnv } from './app.mjs';

const { chromium } = createRequire(import.meta.url)('playwright-core');
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = process.env.CORVESSA_SHOTS || join(ROOT, 'build', 'screenshots');

async function until(what, fn, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
}

/** The DevTools targets of kind "page" the application has open. */
async function pageTargets(port) {
  const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  return list.filter((t) => t.type === 'page');
}

test('a second launch on the same profile raises the first window and ends', async () => {
  const app = await launchApp();
  try {
    const second = spawn(APP_BIN, [], {
      env: profileEnv(app.home),
      stdio: 'ignore',
    });
    const exited = new Promise((r) => second.once('exit', (code) => r(code)));
    let timer;
    const code = await Promise.race([exited, new Promise((r) => (timer = setTimeout(() => r('running'), 30000)))]);
    clearTimeout(timer);
    if (code === 'running') second.kill('SIGKILL');
    assert.equal(code, 0, 'the second copy ends by itself');
    await until('the first window to be asked forward', () =>
      app.output().includes('another launch asked for this window'),
    );
    // The first copy goes on answering.
    assert.equal(app.proc.exitCode, null);
    assert.deepEqual(await app.invoke('kv_get', { key: 'never-written' }), { ok: true, value: null });
  } finally {
    await app.close();
  }
});

test('a dying renderer brings the page back with a notice instead of an empty window', async () => {
  const app = await launchApp();
  let viewer;
  try {
    const cdp = await app.page.context().newCDPSession(app.page);
    await cdp.send('Page.crash').catch(() => {});
    // The old connection's page stays crashed to the driver; a new connection
    // sees the page as the host brought it back.
    viewer = await chromium.connectOverCDP(`http://127.0.0.1:${app.port}`);
    const page = await until('the page back', () =>
      viewer
        .contexts()
        .flatMap((c) => c.pages())
        .find((p) => p.url().startsWith(APP_ORIGIN)),
    );
    const notice = await until(
      'the notice',
      () =>
        page.evaluate(() =>
          typeof window.__CORVESSA_IPC__ === 'object'
            ? document.getElementById('corvessa-renderer-notice')?.textContent
            : null,
        ),
      60000,
    ).catch((e) => {
      throw new Error(`${e.message}\n${app.output()}`);
    });
    assert.match(notice, /reloaded/);
    assert.equal(app.proc.exitCode, null);
    mkdirSync(SHOTS, { recursive: true });
    await page.screenshot({ path: join(SHOTS, 'renderer-recovered.png') });
  } finally {
    await viewer?.close().catch(() => {});
    await app.close();
  }
});

test('scripts that open windows leave no page behind', async () => {
  const app = await launchApp();
  try {
    assert.equal((await pageTargets(app.port)).length, 1);
    // The driver holds every new window until it has looked at it, which a
    // user's page never waits for: the page opens its windows once the
    // driver has let go, then tells the host it is done.
    await app.page.evaluate(() => {
      setTimeout(() => {
        for (let i = 0; i < 40; i++) window.open('about:blank');
        window.__CORVESSA_IPC__.invoke('kv_set', JSON.stringify({ key: 'windows-opened', value: '40' }));
      }, 1000);
    });
    await app.browser.close();
    const marker = join(app.home, '.local', 'share', 'app.corvessa.desktop', 'kv', 'windows-opened.json');
    await until('the page to open its windows', () => existsSync(marker));
    await until('the pages opened to settle back to the one window', async () => {
      return (await pageTargets(app.port)).length === 1;
    });
  } finally {
    await app.close();
  }
});

test("an engine start the old document sent while its reload began is released for the new document's", async () => {
  const app = await launchApp();
  try {
    const { page } = app;
    const before = await page.evaluate(() => performance.timeOrigin);
    await page
      .evaluate(() => {
        const ipc = window.__CORVESSA_IPC__;
        location.reload();
        // Sent as the reload begins, and again a moment later: both reach
        // the host after it learnt that the document is going.
        ipc.invoke('pikafish_start', '{}').catch(() => {});
        setTimeout(() => ipc.invoke('pikafish_start', '{}').catch(() => {}), 0);
      })
      .catch(() => {});
    await until(
      'the new document',
      () => page.evaluate((t) => typeof window.__CORVESSA_IPC__ === 'object' && performance.timeOrigin !== t, before),
      60000,
    );
    const start = await app.invoke('pikafish_start');
    assert.deepEqual(start, { ok: true, value: null });
    assert.deepEqual(await app.invoke('pikafish_stop'), { ok: true, value: null });
  } finally {
    await app.close();
  }
});
