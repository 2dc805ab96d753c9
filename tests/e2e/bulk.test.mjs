// Large answers and arguments through the real application: a body from the
// content origin and a large key-value record arrive byte for byte, a
// one-time name is read once, and only by the page's own origin.
// The page must have been built against this origin (scripts/test.sh does so).
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchApp } from './app.mjs';
import { startContentOrigin } from '../../tools/content-origin/origin.mjs';
import { waitUntil } from './page.mjs';

const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const ORIGIN_PORT = Number(new URL(ORIGIN).port || 443);
const BODY_SIZE = 12 * 1024 * 1024 + 5;
const PIECE = 'Tướng 帥 \u{1F004} "q"\n';
const RECORD_LENGTH = 300000 * PIECE.length + 1;

// Every byte value, in an order that a shifted or truncated copy cannot match.
const patternByte = (i) => (i * 131 + 7 + (i >> 16)) & 255;

test('large bodies and values cross byte for byte under one-time names', async () => {
  const files = mkdtempSync(join(tmpdir(), 'corvessa-bulk-'));
  const body = Buffer.alloc(BODY_SIZE);
  for (let i = 0; i < BODY_SIZE; i++) body[i] = patternByte(i);
  mkdirSync(join(files, 'bulk'));
  writeFileSync(join(files, 'bulk', 'body.bin'), body);
  const origin = await startContentOrigin({ port: ORIGIN_PORT, overlays: [files] });
  let app;
  try {
    app = await launchApp({ env: { CORVESSA_CA_FILE: origin.caFile } });
    const { page } = app;
    await waitUntil(page, () => Boolean(window.__CORVESSA_IPC__), undefined, 'the bridge');

    // A body of the content origin, as an ArrayBuffer of exactly its bytes.
    const got = await page.evaluate(
      async ({ url, size }) => {
        const f = (i) => (i * 131 + 7 + (i >> 16)) & 255;
        const buf = await window.__CORVESSA_IPC__.invoke('http_get_bytes', JSON.stringify({ url }));
        if (!(buf instanceof ArrayBuffer)) return `not an ArrayBuffer: ${typeof buf}`;
        const b = new Uint8Array(buf);
        if (b.length !== size) return `length ${b.length}`;
        for (let i = 0; i < b.length; i++) if (b[i] !== f(i)) return `byte ${i}`;
        return 'same';
      },
      { url: `${ORIGIN}/bulk/body.bin`, size: BODY_SIZE },
    );
    assert.equal(got, 'same');

    // A record of several megabytes: a BOM first, Vietnamese, Chinese and an
    // astral character, written through an upload and read back whole.
    const roundTrip = await page.evaluate(async (piece) => {
      const ipc = window.__CORVESSA_IPC__;
      const value = `\uFEFF${piece.repeat(300000)}`;
      await ipc.invoke('kv_set', JSON.stringify({ key: 'bulk-record' }), { value });
      const back = await ipc.invoke('kv_get', JSON.stringify({ key: 'bulk-record' }));
      // The cropped picture's bytes go the same way.
      const bytes = Uint8Array.from({ length: 300000 }, (_, i) => (i * 7) & 255);
      const path = await ipc.invoke('recognition_save_cropped_image', '{}', { bytes });
      const read = new Uint8Array(await ipc.invoke('recognition_read_image', JSON.stringify({ path })));
      return {
        length: value.length,
        same: back === value,
        image: read.length === bytes.length && read.every((b, i) => b === bytes[i]),
      };
    }, PIECE);
    assert.deepEqual(roundTrip, { length: RECORD_LENGTH, same: true, image: true });
    const stored = readFileSync(join(app.home, '.local/share/app.corvessa.desktop/kv/bulk-record.json'), 'utf8');
    assert.ok(stored === `\uFEFF${PIECE.repeat(300000)}`, 'the file holds the UTF-8 of the value, BOM included');

    // The uploads took the loopback endpoint, not the inline way: the page
    // posts under a fresh name; another origin's post is refused and the
    // name it tried stays unspent for the page.
    const post = (url, origin, body) =>
      fetch(url, { method: 'POST', body, headers: origin ? { origin } : {} }).then((r) => r.status);
    const url = (await app.invoke('bulk_upload', { size: 3 })).value;
    assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}$/);
    assert.equal(await post(url, 'https://elsewhere.example', 'abc'), 403);
    assert.equal(await post(url, null, 'abc'), 403, 'no origin at all');
    const posted = await page.evaluate(
      (u) =>
        new Promise((resolve) => {
          const xhr = new XMLHttpRequest();
          xhr.open('POST', u);
          xhr.onload = () => resolve(xhr.status);
          xhr.onerror = () => resolve('failed');
          xhr.send('abc');
        }),
      url,
    );
    assert.equal(posted, 204);
    assert.equal(await post(url, 'corvessa://app', 'abc'), 404, 'a name serves one upload');
    assert.equal(await post((await app.invoke('bulk_upload', { size: 3 })).value, 'corvessa://app', 'abcd'), 413);

    // Hold back the page's own read of the next bulk answer to see its name.
    const name = await page.evaluate(async (url) => {
      const open = XMLHttpRequest.prototype.open;
      let held = null;
      XMLHttpRequest.prototype.open = function (method, target, ...rest) {
        if (String(target).startsWith('/.bulk/') && !held) {
          held = String(target).slice('/.bulk/'.length);
          this.send = () => {};
        }
        return open.call(this, method, target, ...rest);
      };
      window.__CORVESSA_IPC__.invoke('http_get_bytes', JSON.stringify({ url }));
      while (!held) await new Promise((r) => setTimeout(r, 10));
      XMLHttpRequest.prototype.open = open;
      return held;
    }, `${ORIGIN}/bulk/body.bin`);
    assert.match(name, /^[0-9a-f]{32}$/);

    // Another origin (a sandboxed frame is an opaque one) is refused, and the
    // refusal does not spend the name.
    await page.evaluate(() => {
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.src = '/bulk-foreign-frame';
      frame.id = 'foreign';
      document.body.appendChild(frame);
    });
    await waitUntil(page, () => document.getElementById('foreign')?.contentWindow, undefined, 'the frame');
    let foreign;
    for (let tries = 0; !foreign && tries < 100; tries++) {
      foreign = page.frames().find((f) => f !== page.mainFrame() && f.url().includes('bulk-foreign-frame'));
      if (!foreign) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(foreign, 'the sandboxed frame');
    const read = (n) =>
      new Promise((resolve) => {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', `corvessa://app/.bulk/${n}`);
        xhr.responseType = 'arraybuffer';
        xhr.onload = () => resolve(xhr.status === 200 ? xhr.response.byteLength : `status ${xhr.status}`);
        xhr.onerror = () => resolve('refused');
        xhr.send();
      });
    const readSource = `(${read.toString()})`;
    assert.equal(await foreign.evaluate(`${readSource}(${JSON.stringify(name)})`), 'refused');
    // The page's own origin reads it once; a second read finds nothing.
    assert.equal(await page.evaluate(`${readSource}(${JSON.stringify(name)})`), BODY_SIZE);
    assert.equal(await page.evaluate(`${readSource}(${JSON.stringify(name)})`), 'refused');
  } finally {
    await app?.close();
    await origin.stop();
    rmSync(files, { recursive: true, force: true });
  }
});
