// The real application, offscreen: embedded page, commands, key-value files,
// restart, and what the page is not allowed to do.
import test from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchApp } from './app.mjs';

// XHR, because this web engine's fetch() does not take custom schemes.
function xhr(page, path) {
  return page.evaluate(
    (p) =>
      new Promise((resolve) => {
        const r = new XMLHttpRequest();
        r.open('GET', p);
        r.onload = () => resolve({ status: r.status, type: r.getResponseHeader('content-type'), body: r.responseText });
        r.onerror = () => resolve({ status: 0 });
        r.send();
      }),
    path,
  );
}

test('the page, its files and the host commands', async (t) => {
  const app = await launchApp();
  t.after(() => app.close());
  const { page, invoke } = app;

  await t.test('loads from the embedded table at the app origin', async () => {
    assert.equal(page.url(), 'corvessa://app/');
    const scripts = await page.evaluate(() => [...document.scripts].map((s) => s.getAttribute('src')).filter(Boolean));
    assert.ok(
      scripts.some((s) => s.startsWith('/_expo/static/js/')),
      `scripts: ${scripts}`,
    );
    const script = await xhr(
      page,
      scripts.find((s) => s.startsWith('/_expo/')),
    );
    assert.equal(script.status, 200);
    assert.match(script.type, /^text\/javascript/);

    const root = await xhr(page, '/');
    assert.match(root.type, /^text\/html/);
    assert.match(root.body, /http-equiv="Content-Security-Policy"/);
    // Deep links fall back to the page shell, whose router takes over.
    const deep = await xhr(page, '/book/some-book/42');
    assert.equal(deep.body, root.body);
  });

  await t.test('answers commands, and refuses unknown ones with the exact texts', async () => {
    assert.deepEqual(await invoke('kv_get', { key: 'never-written' }), { ok: true, value: null });
    const cases = [
      ['kv_GET', { key: 'k' }, 'Command kv_GET not found'],
      ['kv_get ', { key: 'k' }, 'Command kv_get  not found'],
      ['kv_set', { key: 'k' }, 'invalid args `value` for command `kv_set`: command kv_set missing required key value'],
      ['kv_get', { key: 5 }, 'invalid args `key` for command `kv_get`: invalid type: integer `5`, expected a string'],
      ['kv_get', { key: '../x' }, 'invalid kv key'],
      ['plugin:shell|spawn', {}, 'Command plugin:shell|spawn not allowed by ACL'],
    ];
    for (const [cmd, args, error] of cases) {
      assert.deepEqual(await invoke(cmd, args), { ok: false, error }, cmd);
    }
  });

  await t.test('answers every call once, even one whose text cannot be read', async () => {
    const answers = await page.evaluate(async () => {
      const ipc = window.__CORVESSA_IPC__;
      const settle = (p) =>
        Promise.race([
          p.then(
            (value) => ({ value }),
            (error) => ({ error }),
          ),
          new Promise((r) => setTimeout(() => r({ unanswered: true }), 5000)),
        ]);
      return Promise.all([
        settle(ipc.invoke('kv_get', '{"key":"\ud800"}')), // a lone surrogate, raw in the text
        settle(ipc.invoke('kv_get', '{"key":')),
        settle(ipc.invoke('kv_get', '"k"')),
        settle(ipc.invoke('kv_get\udc00', '{}')),
      ]);
    });
    const starts = [
      'invalid request: the request text is not valid JSON',
      'invalid args for command `kv_get`: the argument text is not valid JSON',
      'invalid args for command `kv_get`: the argument text is not a JSON object but a string',
      'invalid request: the request text is not valid JSON',
    ];
    answers.forEach((a, i) => assert.ok(a.error?.startsWith(starts[i]), `call ${i}: ${JSON.stringify(a)}`));
  });

  await t.test('offers the public functions the page uses', async () => {
    const r = await page.evaluate(async () => {
      const api = window.__CORVESSA__;
      const version = await api.app.getVersion();
      let refused;
      try {
        await api.opener.openUrl('file:///etc/passwd');
      } catch (e) {
        refused = e;
      }
      return { version, refused, keys: Object.keys(api).sort() };
    });
    assert.equal(r.version, '1.2.8');
    assert.match(r.refused, /not allowed/);
    assert.deepEqual(r.keys, ['app', 'dialog', 'event', 'opener']);
  });

  await t.test('connects only to the content origin and the configured hosts', async () => {
    const origin = new URL(process.env.CORVESSA_CONTENT_ORIGIN).origin;
    const seen = await page.evaluate(async (allowed) => {
      const blocked = [];
      const onViolation = (e) => blocked.push(`${e.violatedDirective} ${e.blockedURI}`);
      document.addEventListener('securitypolicyviolation', onViolation);
      const get = (url) =>
        new Promise((resolve) => {
          const r = new XMLHttpRequest();
          r.open('GET', url);
          r.onloadend = resolve;
          try {
            r.send();
          } catch {
            resolve();
          }
        });
      // Another https listener on this machine, and the content origin itself.
      await get('https://127.0.0.1:9/x');
      await get(`${allowed}/__nothing`);
      await new Promise((r) => setTimeout(r, 200));
      document.removeEventListener('securitypolicyviolation', onViolation);
      return blocked;
    }, origin);
    assert.deepEqual(seen, ['connect-src https://127.0.0.1:9/x']);
    const policy = await page.evaluate(
      () => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
    );
    assert.match(
      policy,
      new RegExp(`connect-src 'self' ${origin.replace(/[.]/g, '\\.')}(;| https://| http://127\\.0\\.0\\.1:\\d+;)`),
    );
    // The host's upload endpoint: for the page's scripts to post to, nothing else.
    assert.equal(policy.match(/http:\/\/127\.0\.0\.1:\d+/g)?.length, 1, policy);
  });

  await t.test('runs no inline script', async () => {
    const injected = await page.evaluate(() => {
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true';
      document.head.appendChild(s);
      return window.__inlineRan === true;
    });
    assert.equal(injected, false);
  });
});

test('outside addresses go to the system, never into the window', async (t) => {
  // A stand-in for the desktop's opener that notes every address it gets.
  const bin = mkdtempSync(join(tmpdir(), 'corvessa-e2e-opener-'));
  const log = join(bin, 'opened');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  const app = await launchApp({ env: { PATH: `${bin}:${process.env.PATH}` } });
  t.after(async () => {
    await app.close();
    rmSync(bin, { recursive: true, force: true });
  });
  const { page } = app;
  const opened = () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);

  await page.evaluate(() => {
    window.__stillHere = true;
    for (const [id, href, target] of [
      ['blank', 'https://example.invalid/blank', '_blank'],
      ['plain', 'https://example.invalid/plain', ''],
      ['ctrl', 'https://example.invalid/ctrl', ''],
      ['file', 'file:///etc/hostname', '_blank'],
    ]) {
      const a = document.createElement('a');
      Object.assign(a, { id, href, target, textContent: id });
      a.style.cssText = 'position:fixed;left:0;z-index:99999;padding:8px;background:#fff';
      a.style.top = `${40 * document.querySelectorAll('a[id]').length}px`;
      document.body.appendChild(a);
    }
  });
  // The refused one first: once the later ones arrive, it had its chance.
  // noWaitAfter: the refused navigations never finish.
  await page.click('#file', { noWaitAfter: true });
  await page.click('#blank', { noWaitAfter: true });
  await page.click('#plain', { noWaitAfter: true });
  await page.click('#ctrl', { modifiers: ['Control'], noWaitAfter: true });
  await page.evaluate(() => window.open('https://example.invalid/window-open'));
  await page.evaluate(() => {
    window.location.href = 'https://example.invalid/location';
  });
  const expected = ['blank', 'plain', 'ctrl', 'window-open', 'location'].map((p) => `https://example.invalid/${p}`);
  const deadline = Date.now() + 10000;
  while (opened().length < expected.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(opened().sort(), [...expected].sort());

  // The same document is still there, on its origin, and answering.
  assert.equal(await page.evaluate(() => window.__stillHere), true);
  assert.equal(page.url(), 'corvessa://app/');
  assert.deepEqual(await app.invoke('kv_get', { key: 'never-written' }), { ok: true, value: null });
  // A blank page opened from outside the page (the engine does not ask about
  // it) never stays: the window goes back to the app, which answers again.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Page.navigate', { url: 'about:blank' }).catch(() => {});
  const back = Date.now() + 15000;
  while (
    Date.now() < back &&
    !(page.url().startsWith('corvessa://app/') && (await app.invoke('kv_get', { key: 'k' }).catch(() => null))?.ok)
  ) {
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal(page.url(), 'corvessa://app/');
  assert.deepEqual(await app.invoke('kv_get', { key: 'never-written' }), { ok: true, value: null });
});

test('key-value files and web storage survive a restart', async () => {
  const home = mkdtempSync(join(tmpdir(), 'corvessa-e2e-home-'));
  try {
    const value = '{"state":{"mode":"dark","name":"象棋"},"version":1}';
    const first = await launchApp({ home });
    try {
      assert.deepEqual(await first.invoke('kv_set', { key: 'theme-preference', value }), { ok: true, value: null });
      await first.page.evaluate(() => localStorage.setItem('fallback', 'kept'));
    } finally {
      // Quit right away: the web view must still write its storage out.
      const exit = await first.close();
      assert.deepEqual(exit, { code: 0, signal: null });
    }

    const kvDir = join(home, '.local/share/app.corvessa.desktop/kv');
    assert.equal(readFileSync(join(kvDir, 'theme-preference.json'), 'utf8'), value);
    assert.equal(statSync(kvDir).mode & 0o777, 0o700);
    assert.equal(statSync(join(kvDir, 'theme-preference.json')).mode & 0o777, 0o600);

    const second = await launchApp({ home });
    try {
      assert.deepEqual(await second.invoke('kv_get', { key: 'theme-preference' }), { ok: true, value });
      assert.equal(await second.page.evaluate(() => localStorage.getItem('fallback')), 'kept');
    } finally {
      await second.close();
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
