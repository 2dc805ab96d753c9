import test, { mock, type TestContext } from 'node:test';
import assert from 'node:assert/strict';

import { DATA_CDN_BASE_URL } from '../platform/endpoints';
import {
  DataFetchError,
  clearEncryptedCucCache,
  decryptDataJson,
  decryptDataPayload,
  failureReasonOf,
  fetchCdnBytes,
  fetchEncryptedBytes,
  isNotFoundError,
  isOfflineError,
  isRetryableDataError,
  loadEncryptedCuc,
  peekEncryptedCuc,
  setDataBaseResolver,
  toDataFetchError,
} from './dataClient';
import { setDataKeyConfigReader } from './dataKey';
import {
  DATA_ENVELOPE_MIN_LEN,
  PAYLOAD_BAD_MAGIC,
  PAYLOAD_TOO_SHORT,
  dataKeyFromHex,
  encryptEnvelope,
} from './envelope';

const KEY_HEX = '5f'.repeat(32);
const KEY = dataKeyFromHex(KEY_HEX);
const seal = (value: unknown) => encryptEnvelope(new TextEncoder().encode(JSON.stringify(value)), KEY);
const g = globalThis as Record<string, unknown>;

type HostAnswer = { bytes?: unknown; error?: string; delayMs?: number; never?: boolean };
type WebAnswer = { status?: number; body?: Uint8Array; error?: Error; never?: boolean };

/**
 * A desktop web view: the host's `http_get_bytes` and the window's fetch,
 * each answering by URL; every call is recorded.
 */
function installRuntime(
  t: TestContext,
  opts: { desktop?: boolean; host?: (url: string) => HostAnswer; web?: (url: string) => WebAnswer },
) {
  const calls = {
    host: [] as { url: string; headers: unknown }[],
    web: [] as { url: string; headers: unknown; signal: AbortSignal }[],
  };
  const saved = { window: g.window, ipc: g.__CORVESSA_IPC__, fetch: g.fetch };
  if (opts.desktop !== false) {
    g.window = globalThis;
    g.__CORVESSA_IPC__ = {
      invoke(cmd: string, argsJson: string) {
        assert.equal(cmd, 'http_get_bytes');
        const args = JSON.parse(argsJson) as { url: string; headers: unknown };
        calls.host.push(args);
        const a = opts.host?.(args.url) ?? { error: 'no host answer' };
        if (a.never) return new Promise(() => {});
        return new Promise((resolve, reject) =>
          setTimeout(() => (a.error !== undefined ? reject(a.error) : resolve(a.bytes)), a.delayMs ?? 0),
        );
      },
      listen: () => 0,
      unlisten: () => {},
    };
  } else {
    delete g.window;
    delete g.__CORVESSA_IPC__;
  }
  g.fetch = async (url: string, init: { headers?: unknown; signal: AbortSignal }) => {
    calls.web.push({ url, headers: init.headers, signal: init.signal });
    const a = opts.web?.(url) ?? { error: new TypeError('Failed to fetch') };
    if (a.never) return new Promise(() => {});
    if (a.error) throw a.error;
    return new Response((a.body ?? new Uint8Array(0)) as unknown as ArrayBuffer, { status: a.status ?? 200 });
  };
  setDataKeyConfigReader(() => KEY_HEX);
  setDataBaseResolver(async () => `${DATA_CDN_BASE_URL}/`);
  clearEncryptedCucCache();
  t.after(() => {
    g.window = saved.window;
    g.__CORVESSA_IPC__ = saved.ipc;
    g.fetch = saved.fetch;
    setDataKeyConfigReader(null);
    setDataBaseResolver(null);
    clearEncryptedCucCache();
  });
  return calls;
}

async function rejection(p: Promise<unknown>): Promise<unknown> {
  try {
    await p;
  } catch (e) {
    return e;
  }
  assert.fail('expected a rejection');
}

const url = (path: string, v?: number) => `${DATA_CDN_BASE_URL}/${path}${v === undefined ? '' : `?v=${v}`}`;

test('failures on both routes become one DataFetchError with the status the text names', async (t) => {
  const cases: { what: string; host: HostAnswer; web: WebAnswer; status?: number; message: string }[] = [
    {
      what: 'native 404, web network failure',
      host: { error: 'HTTP 404 Not Found' },
      web: { error: new TypeError('Failed to fetch') },
      status: 404,
      message: `Failed to fetch encrypted data ${url('a/bai-001.enc', 2)}: 404`,
    },
    {
      what: 'native refused host, web 503',
      host: { error: 'host not allowed: cdn.example' },
      web: { status: 503 },
      status: 503,
      message: `Failed to fetch encrypted data ${url('a/bai-001.enc', 2)}: 503`,
    },
    {
      what: 'both offline',
      host: { error: 'CDN request failed: Could not resolve host: cdn.example' },
      web: { error: new TypeError('Failed to fetch') },
      message:
        `Failed to fetch encrypted data from ${url('a/bai-001.enc', 2)}: ` +
        'CDN request failed: Could not resolve host: cdn.example; window: Failed to fetch. ' +
        'If this is a browser, the content origin must send CORS headers (Access-Control-Allow-Origin).',
    },
  ];
  for (const c of cases) {
    await t.test(c.what, async (tt) => {
      installRuntime(tt, { host: () => c.host, web: () => c.web });
      const e = await rejection(fetchEncryptedBytes('a/bai-001.enc', 2));
      assert.ok(e instanceof DataFetchError);
      assert.equal(e.name, 'DataFetchError');
      assert.equal(e.message, c.message);
      assert.equal(e.status, c.status);
      assert.equal(e.offline, c.status === undefined);
      assert.equal(isOfflineError(e), c.status === undefined);
      assert.equal(isNotFoundError(e), c.status === 404);
      assert.equal(isRetryableDataError(e), c.status !== 404);
    });
  }
});

test('a failure without a status says why: no connection, a drop, a refused redirect or an oversize body', () => {
  const window = '; window: Failed to fetch';
  const cases: [string, string][] = [
    ['CDN request failed: Could not resolve host: cdn.example' + window, 'offline'],
    ['CDN request failed: Connection refused' + window, 'offline'],
    ['HTTP timeout', 'offline'],
    ['CDN body failed: transfer closed with 1000 bytes remaining to read' + window, 'dropped'],
    ['CDN body failed: Operation timed out after 20000 milliseconds' + window, 'dropped'],
    ['CDN request failed: redirect refused: host not allowed: evil.example' + window, 'redirect'],
    ['CDN request failed: redirect refused: only https is allowed' + window, 'redirect'],
    ['CDN request failed: too many redirects' + window, 'redirect'],
    ['CDN body failed: body too large' + window, 'tooLarge'],
    ['CDN body failed: body too large; window: CDN body failed: body too large', 'tooLarge'],
  ];
  for (const [text, reason] of cases) {
    assert.equal(failureReasonOf(text), reason, text);
    const error = toDataFetchError(text, 'https://cdn.example/a.enc', 'Failed to fetch encrypted data');
    assert.equal(error.offline, true, text);
    assert.equal(error.reason, reason, text);
  }
  // A status is its own reason.
  const withStatus = toDataFetchError('HTTP 404 Not Found', 'https://cdn.example/a.enc', 'Failed');
  assert.equal(withStatus.reason, undefined);
});

test('error predicates', () => {
  const cases: [unknown, boolean, boolean, boolean][] = [
    [new DataFetchError('x', { offline: true }), true, false, true],
    [new DataFetchError('x', { offline: false, status: 404 }), false, true, false],
    [new DataFetchError('x', { offline: false, status: 429 }), false, false, true],
    [new DataFetchError('x', { offline: false, status: 500 }), false, false, false],
    [new DataFetchError('x', { offline: false, status: 502 }), false, false, true],
    [new DataFetchError('x', { offline: false, status: 504 }), false, false, true],
    [Object.assign(new Error('HTTP 404'), { status: 404, offline: true }), false, false, false],
    ['HTTP 503', false, false, false],
  ];
  for (const [e, offline, notFound, retryable] of cases) {
    assert.deepEqual(
      [isOfflineError(e), isNotFoundError(e), isRetryableDataError(e)],
      [offline, notFound, retryable],
      String(e),
    );
  }
});

test('the host answer is taken in any byte form; anything else falls back to the web', async (t) => {
  const bytes = [1, 2, 255];
  const forms: [string, unknown][] = [
    ['array of numbers', bytes],
    ['Uint8Array', new Uint8Array(bytes)],
    ['ArrayBuffer', new Uint8Array(bytes).buffer],
    ['DataView', new DataView(new Uint8Array([9, 1, 2, 255]).buffer, 1)],
  ];
  for (const [what, answer] of forms) {
    await t.test(what, async (tt) => {
      const calls = installRuntime(tt, { host: () => ({ bytes: answer }) });
      assert.deepEqual([...(await fetchCdnBytes(url('x.enc')))], bytes);
      assert.equal(calls.web.length, 0);
      assert.deepEqual(calls.host[0]!.headers, {});
    });
  }
  await t.test('an object', async (tt) => {
    const calls = installRuntime(tt, {
      host: () => ({ bytes: { not: 'bytes' } }),
      web: () => ({ error: new TypeError('Failed to fetch') }),
    });
    const e = await rejection(fetchCdnBytes(url('x.enc')));
    assert.equal((e as Error).message, 'Unexpected binary CDN response; window: Failed to fetch');
    assert.equal(calls.web.length, 1);
  });
});

test('a native call slower than 25 s hands over to the web fetch, and its late answer changes nothing', async (t) => {
  mock.timers.enable({ apis: ['setTimeout'] });
  t.after(() => mock.timers.reset());
  const calls = installRuntime(t, {
    host: () => ({ bytes: [6, 6, 6], delayMs: 26_000 }),
    web: () => ({ body: new Uint8Array([1, 2, 3]) }),
  });
  let settled: Uint8Array | undefined;
  const p = fetchCdnBytes(url('slow.enc')).then((b) => (settled = b));
  const flush = () => new Promise((r) => setImmediate(r));
  await flush();
  mock.timers.tick(24_999);
  await flush();
  assert.equal(calls.web.length, 0, 'the web route waits for the native time limit');
  mock.timers.tick(1);
  for (let i = 0; i < 5; i++) await flush();
  assert.equal(calls.web.length, 1);
  await p;
  assert.deepEqual([...settled!], [1, 2, 3]);
  mock.timers.tick(2_000);
  await flush();
  assert.deepEqual([...settled!], [1, 2, 3]);
});

test('the web route gives up on headers after 15 s and aborts its request whatever happens', async (t) => {
  mock.timers.enable({ apis: ['setTimeout'] });
  t.after(() => mock.timers.reset());
  const calls = installRuntime(t, { desktop: false, web: () => ({ never: true }) });
  const p = rejection(fetchCdnBytes(url('x.enc')));
  await new Promise((r) => setImmediate(r));
  mock.timers.tick(15_000);
  const e = await p;
  assert.equal((e as Error).message, 'HTTP timeout');
  assert.equal(calls.web[0]!.signal.aborted, true);
});

test('outside the desktop the web fetch is the only route, and asks content hosts only', async (t) => {
  const calls = installRuntime(t, { desktop: false, web: () => ({ body: new Uint8Array([7]) }) });
  assert.deepEqual([...(await fetchCdnBytes(url('x.enc')))], [7]);
  assert.equal(calls.host.length, 0);
  assert.equal(calls.web[0]!.signal.aborted, true, 'aborted once done');
  const e = await rejection(fetchCdnBytes('https://elsewhere.example/data/x.enc'));
  assert.equal((e as Error).message, 'host not allowed: elsewhere.example');
  assert.equal(calls.web.length, 1);
});

test('concurrent fetches share one request per path and version, never across versions', async (t) => {
  const calls = installRuntime(t, {
    host: (u) => ({ bytes: [Number(new URL(u).searchParams.get('v') ?? 0)], delayMs: 5 }),
  });
  const [a, b, c, d] = await Promise.all([
    fetchEncryptedBytes('p/bai-001.enc', 1),
    fetchEncryptedBytes('p/bai-001.enc', 1),
    fetchEncryptedBytes('p/bai-001.enc', 2),
    fetchEncryptedBytes('p/bai-001.enc'),
  ]);
  assert.deepEqual([a![0], b![0], c![0], d![0]], [1, 1, 2, 0]);
  assert.deepEqual(
    calls.host.map((h) => h.url),
    [url('p/bai-001.enc', 1), url('p/bai-001.enc', 2), url('p/bai-001.enc')],
  );
  // Done requests leave the table: the next call asks again.
  await fetchEncryptedBytes('p/bai-001.enc', 1);
  assert.equal(calls.host.length, 4);
});

test('parsed items are kept per path and version; failures never are', async (t) => {
  const item = { id: 1, title: 'one' };
  let answer: HostAnswer = { error: 'HTTP 503 Service Unavailable' };
  const calls = installRuntime(t, { host: () => answer, web: () => ({ status: 503 }) });
  const path = 'test-book/bai-001.enc';

  await rejection(loadEncryptedCuc(path, 3));
  assert.equal(peekEncryptedCuc(path, 3), undefined);

  answer = { bytes: [...encryptEnvelope(new TextEncoder().encode('not json'), KEY)] };
  assert.ok((await rejection(loadEncryptedCuc(path, 3))) instanceof SyntaxError);
  assert.equal(peekEncryptedCuc(path, 3), undefined);

  const tampered = seal(item);
  tampered[tampered.length - 1]! ^= 1;
  answer = { bytes: [...tampered] };
  const tagError = await rejection(loadEncryptedCuc(path, 3));
  assert.ok(!(tagError instanceof DataFetchError));
  assert.match((tagError as Error).message, /invalid tag/);

  answer = { bytes: [...seal(item)] };
  const loaded = await loadEncryptedCuc(path, 3);
  assert.deepEqual(loaded, item);
  assert.equal(await loadEncryptedCuc(path, 3), loaded, 'the same object');
  assert.equal(peekEncryptedCuc(path, 3), loaded);
  assert.equal(peekEncryptedCuc(path, 4), undefined);
  assert.equal(peekEncryptedCuc(path), undefined);
  const fetched = calls.host.length;

  await loadEncryptedCuc(path);
  assert.equal(calls.host.at(-1)!.url, url(path), 'no version: no query');
  assert.equal(calls.host.length, fetched + 1);

  clearEncryptedCucCache();
  assert.equal(peekEncryptedCuc(path, 3), undefined);
  await loadEncryptedCuc(path, 3);
  assert.equal(calls.host.length, fetched + 2);
});

test('deciphering waits for the cipher, reads the key at each call and rejects as the envelope says', async (t) => {
  setDataKeyConfigReader(() => KEY_HEX);
  t.after(() => setDataKeyConfigReader(null));
  const sealed = seal({ id: 7 });
  // Calls made before the cipher is in all get their plaintext.
  const first = await Promise.all([decryptDataJson(sealed), decryptDataJson(sealed), decryptDataPayload(sealed)]);
  assert.deepEqual(
    first.slice(0, 2).map((text) => JSON.parse(text as string)),
    [{ id: 7 }, { id: 7 }],
  );
  assert.equal(new TextDecoder().decode(first[2] as Uint8Array), '{"id":7}');

  const badMagic = sealed.slice();
  badMagic[0] = 0x58;
  const cases: { what: string; bytes: Uint8Array; key?: string; error: string | RegExp }[] = [
    { what: 'too short', bytes: sealed.subarray(0, DATA_ENVELOPE_MIN_LEN - 1), error: PAYLOAD_TOO_SHORT },
    { what: 'no magic', bytes: badMagic, error: PAYLOAD_BAD_MAGIC },
    { what: 'another key', bytes: sealed, key: 'a0'.repeat(32), error: /invalid tag/ },
  ];
  for (const c of cases) {
    if (c.key) setDataKeyConfigReader(() => c.key);
    // A failure is a rejection, never an exception thrown at the call.
    const pending = decryptDataPayload(c.bytes);
    await assert.rejects(pending, typeof c.error === 'string' ? { message: c.error } : c.error, c.what);
    await assert.rejects(
      decryptDataJson(c.bytes),
      typeof c.error === 'string' ? { message: c.error } : c.error,
      c.what,
    );
    setDataKeyConfigReader(() => KEY_HEX);
  }
});

test('requests carry no signing headers', async (t) => {
  const calls = installRuntime(t, {
    host: () => ({ error: 'HTTP 500 Internal Server Error' }),
    web: () => ({ body: seal({ id: 2 }) }),
  });
  assert.deepEqual(await loadEncryptedCuc('x/bai-002.enc', 1), { id: 2 });
  assert.deepEqual(calls.host[0]!.headers, {});
  assert.equal(calls.web[0]!.headers, undefined);
});

test('through the port, comment files come as text, fetched each time, and 404 reads as missing', async (t) => {
  const { bookDataClient, isMissingFileError, setBookDataClient } = await import('./dataClientPort');
  const { pageBookDataClient } = await import('./dataClient');
  setBookDataClient(pageBookDataClient);
  t.after(() => setBookDataClient(null));
  let answer: HostAnswer = { bytes: [...encryptEnvelope(new TextEncoder().encode('\uFEFF{"1":"x"}'), KEY)] };
  const calls = installRuntime(t, { host: () => answer, web: () => ({ status: 404 }) });
  const client = bookDataClient();
  const path = client.commentOverlayEncPath('vkr', 'en');
  assert.equal(path, 'vel-ka-ro/comments.en.enc');
  assert.equal(await client.loadEncryptedText(path, 1), '{"1":"x"}');
  await client.loadEncryptedText(path, 1);
  assert.equal(calls.host.length, 2);
  answer = { error: 'HTTP 404 Not Found' };
  assert.equal(isMissingFileError(await rejection(client.loadEncryptedText(path, 1))), true);
});
