// Book content end to end on the real application: the content tool's
// enciphered fixtures, served by the project's local content origin, fetched
// by the host's http_get_bytes, deciphered and kept by the page's data client.
// The page must have been built against this origin (scripts/test.sh does so).
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { startContentOrigin } from '../../tools/content-origin/origin.mjs';
import { byId, waitUntil } from './page.mjs';
import { dataCheckTimings, openDataCheck } from './dataCheck.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = process.env.CORVESSA_SHOTS || join(ROOT, 'build', 'screenshots');
const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const ORIGIN_PORT = Number(new URL(ORIGIN).port || 443);

/** Opens the content check screen for one path and waits for its outcome. */
async function check(page, path, version) {
  await openDataCheck(page, path, { version });
  return outcome(page);
}

async function outcome(page) {
  await byId(page, 'dev.dataCheck').waitFor({ timeout: 30000 });
  await waitUntil(
    page,
    () => !/^Loading/.test(document.querySelector('[data-testid="dev.dataCheck.state"]')?.textContent ?? 'Loading'),
    null,
    'the content check to finish',
    60000,
  );
  const text = (id) => page.evaluate((i) => document.querySelector(`[data-testid="${i}"]`)?.textContent ?? null, id);
  const value = await text('dev.dataCheck.value');
  return {
    state: await text('dev.dataCheck.state'),
    error: await text('dev.dataCheck.error'),
    value: value && JSON.parse(value),
  };
}

test('a fixture item goes from the content tool through the origin and the host into the page', async () => {
  const origin = await startContentOrigin({ port: ORIGIN_PORT });
  const { home } = seedProfile('corvessa-books-data-');
  let app;
  try {
    app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
    const { page } = app;
    mkdirSync(SHOTS, { recursive: true });

    // Loaded and deciphered: the item as the fixture's plaintext has it.
    const loaded = await check(page, 'test-book/bai-001.enc', 1);
    assert.match(loaded.state, /^Loaded in \d+ ms$/);
    assert.equal(loaded.value.title, 'Bài thử 1');
    assert.equal(loaded.value.moves[0].comment, 'Pháo đầu, mở màn quen thuộc.');
    await page.screenshot({ path: join(SHOTS, 'books-data-loaded.png') });

    // The exact path and version reached the origin, through the host (no
    // Origin header: not the web view), and nothing signed.
    const requests = (await origin.requests()).filter((r) => r.path === '/data/test-book/bai-001.enc');
    assert.equal(requests.length, 1, JSON.stringify(requests));
    assert.equal(requests[0].query, '?v=1');
    assert.equal(requests[0].headers.origin, undefined);
    const signed = Object.keys(requests[0].headers).filter((h) => h.toLowerCase().startsWith('x-vkr-'));
    assert.deepEqual(signed, []);

    // The web view's own fetch reaches the origin too (it answers CORS for
    // the application's origin): one load by each route.
    await openDataCheck(page, 'test-book/bai-001.enc', { version: 1, bench: 1 });
    const routes = await dataCheckTimings(page);
    assert.equal(routes.error, undefined, JSON.stringify(routes));
    const fromPage = (await origin.requests()).filter((r) => r.headers.origin === 'corvessa://app');
    assert.ok(
      fromPage.some((r) => r.url === '/data/test-book/bai-001.enc?v=1'),
      JSON.stringify(fromPage),
    );

    // A missing file: status 404 on both routes.
    const missing = await check(page, 'test-book/bai-404.enc', 1);
    assert.equal(missing.state, 'DataFetchError (status 404)');
    assert.equal(missing.error, `Failed to fetch encrypted data ${ORIGIN}/data/test-book/bai-404.enc?v=1: 404`);

    // A changed byte: the tag does not verify; not a fetch error.
    const tampered = await check(page, '__fault/tampered/test-book/bai-001.enc', 1);
    assert.equal(tampered.state, 'Error');
    assert.match(tampered.error, /invalid tag/);
    await page.screenshot({ path: join(SHOTS, 'books-data-tampered.png') });

    // The other kinds of bad bodies, each with its own text.
    const bad = [
      ['__fault/short-body/test-book/bai-001.enc', 'Encrypted payload too short'],
      ['__fault/bad-magic/test-book/bai-001.enc', 'Invalid encrypted payload magic'],
      ['__fault/other-key/test-book/bai-001.enc', /invalid tag/],
      ['test-book/not-json.enc', /JSON/],
      ['test-book/empty.enc', /JSON/],
    ];
    for (const [path, error] of bad) {
      const r = await check(page, path, 1);
      if (typeof error === 'string') assert.equal(r.error, error, path);
      else assert.match(r.error, error, path);
    }
    const bom = await check(page, 'test-book/bom.enc', 1);
    assert.deepEqual(bom.value, { id: 3, title: 'BOM' });

    // A temporary refusal is reported, not retried.
    const busy = await check(page, '__fault/429/test-book/bai-002.enc', 1);
    assert.equal(busy.state, 'DataFetchError (status 429)');

    // Loaded once more, then the origin goes away: the kept item still loads
    // within this run, and a file never loaded is offline.
    const second = await check(page, 'test-book/bai-002.enc', 2);
    assert.equal(second.value.title, 'Bài thử 2');
    await origin.stop();
    await byId(page, 'dev.dataCheck.reload').click();
    const again = await outcome(page);
    assert.match(again.state, /^Loaded from memory in \d+ ms$/);
    assert.equal(again.value.title, 'Bài thử 2');
    await page.screenshot({ path: join(SHOTS, 'books-data-cached.png') });
    const offline = await check(page, 'test-book/comments.vi.enc', 1);
    assert.equal(offline.state, 'DataFetchError (offline)');
    assert.match(offline.error, /; window: .*the content origin must send CORS headers/);
  } finally {
    await app?.close();
    await origin.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
