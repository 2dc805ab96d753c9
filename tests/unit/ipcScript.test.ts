// The page script the host injects (src/lib/shell/page/ipc.js), run in a
// sandbox with a stand-in channel and XMLHttpRequest: large answers read back
// from their one-time names exactly, large arguments posted before the call
// that names them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';

const SCRIPT = readFileSync(join(__dirname, '../../src/lib/shell/page/ipc.js'), 'utf8');

type Request = [number, string, string, boolean, Record<string, [string, string]>?];
type XhrAnswer = { status: number; body?: ArrayBuffer } | 'error';
type Ipc = { invoke(command: string, argsJson: string | null, bulk?: Record<string, unknown>): Promise<unknown> };

// One sandboxed page: `host` answers each request; `serve` answers each XHR.
function page(
  host: (r: Request, answer: (kind: number, data: string) => void) => void,
  serve: (method: string, url: string, body: unknown) => XhrAnswer,
) {
  const requests: Request[] = [];
  const xhrs: Array<{ method: string; url: string; body: unknown }> = [];
  let answered: (id: number, kind: number, data: string) => void = () => {};
  const bridge = {
    answered: { connect: (f: typeof answered) => (answered = f) },
    event: { connect: () => {} },
    document: '',
    set request(text: string) {
      const r = JSON.parse(text) as Request;
      requests.push(r);
      setImmediate(() => host(r, (kind, data) => answered(r[0], kind, data)));
    },
  };
  class FakeXhr {
    method = '';
    url = '';
    status = 0;
    response: unknown = null;
    responseType = '';
    onload: () => void = () => {};
    onerror: () => void = () => {};
    onabort: () => void = () => {};
    open(method: string, url: string) {
      this.method = method;
      this.url = url;
    }
    send(body?: unknown) {
      xhrs.push({ method: this.method, url: this.url, body });
      const a = serve(this.method, this.url, body);
      setImmediate(() => {
        if (a === 'error') return this.onerror();
        this.status = a.status;
        // As the engine answers: a Blob, or the text decoded with a leading
        // byte-order mark taken off.
        if (this.responseType === 'blob') this.response = new Blob([a.body ?? new ArrayBuffer(0)]);
        else this.response = a.body ? new TextDecoder().decode(a.body) : '';
        this.onload();
      });
    }
  }
  // Uploads go by fetch (the loopback endpoint is plain HTTP, which fetch
  // reaches), answered by the same table as the XHRs.
  const fetch = async (url: string, init: { method: string; body: unknown }) => {
    xhrs.push({ method: init.method, url, body: init.body });
    const a = serve(init.method, url, init.body);
    if (a === 'error') throw new TypeError('Failed to fetch');
    return { status: a.status };
  };
  const window: Record<string, unknown> = {
    fetch,
    TextEncoder,
    QWebChannel: class {
      constructor(_t: unknown, ready: (c: unknown) => void) {
        ready({ objects: { bridge } });
      }
    },
    qt: { webChannelTransport: {} },
    XMLHttpRequest: FakeXhr,
    Blob,
    location: { href: 'corvessa://app/' },
    Promise,
    JSON,
    Map,
    Object,
    Array,
    Uint8Array,
    ArrayBuffer,
    String,
    setTimeout,
    atob,
  };
  window.window = window;
  vm.createContext(window);
  vm.runInContext(SCRIPT, window);
  return { ipc: window.__CORVESSA_IPC__ as Ipc, requests, xhrs };
}

const allBytes = () => Uint8Array.from({ length: 512 }, (_, i) => i % 256);
const utf8 = (s: string) => {
  const b = new TextEncoder().encode(s);
  return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength);
};

test('a large answer is read once from its name and given exactly as the channel would', async () => {
  const text = '\uFEFFTướng 帥 \u{1F004} "quoted"\n';
  // Texts come behind the host's own byte-order mark.
  const bodies: Record<string, ArrayBuffer> = {
    b: allBytes().buffer,
    t: utf8(`\uFEFF${text}`),
    j: utf8(`\uFEFF${JSON.stringify({ keys: ['a', 'ä'], n: 3 })}`),
  };
  const { ipc, xhrs } = page(
    (r, answer) => answer(3, JSON.stringify({ name: r[1], type: JSON.parse(r[2]).type })),
    (method, url) => {
      const name = url.slice('/.bulk/'.length);
      const body = bodies[name];
      delete bodies[name]; // one read per name
      return method === 'GET' && body ? { status: 200, body } : { status: 404 };
    },
  );
  const bytes = await ipc.invoke('b', '{"type":"bytes"}');
  assert.ok(bytes instanceof Object && (bytes as ArrayBuffer).byteLength === 512);
  assert.deepEqual(new Uint8Array(bytes as ArrayBuffer), allBytes());
  assert.equal(await ipc.invoke('t', '{"type":"text"}'), text, 'a leading BOM and non-ASCII text kept');
  assert.deepEqual(await ipc.invoke('j', '{"type":"json"}'), { keys: ['a', 'ä'], n: 3 });
  assert.deepEqual(
    xhrs.map((x) => x.url),
    ['/.bulk/b', '/.bulk/t', '/.bulk/j'],
  );
  // The same name again: the host no longer has it, and the call rejects.
  await assert.rejects(ipc.invoke('t', '{"type":"text"}'), (e) => e === 'the answer could not be read from the host');
});

test('a read that fails rejects the call with a text, once', async () => {
  const { ipc } = page(
    (_r, answer) => answer(3, '{"name":"x","type":"text"}'),
    () => 'error',
  );
  await assert.rejects(ipc.invoke('kv_get', '{"key":"k"}'), (e) => typeof e === 'string');
});

test('large arguments are posted first and the call names them', async () => {
  // Three and four bytes a character after plain ones: the encoding outgrows its
  // first buffer part way through and carries on where it stopped.
  const big = `${'a'.repeat(50)}${'ồ'.repeat(100)}${'😀'.repeat(5)}`;
  const bytes = allBytes();
  const { ipc, requests, xhrs } = page(
    (r, answer) => {
      if (r[1] === 'bulk_upload') answer(0, JSON.stringify(`http://127.0.0.1:9/${'n'.repeat(31)}${r[0]}`));
      else answer(0, 'null');
    },
    () => ({ status: 204 }),
  );
  assert.equal(await ipc.invoke('kv_set', '{"key":"k"}', { value: big, extra: bytes }), null);
  const uploads = requests.filter((r) => r[1] === 'bulk_upload').map((r) => JSON.parse(r[2]).size);
  assert.deepEqual(uploads, [370, 512], 'the UTF-8 size of a string, the size of bytes');
  assert.deepEqual(
    xhrs.map((x) => x.method),
    ['POST', 'POST'],
  );
  const [sentText, sentBytes] = xhrs.map((x) => x.body as Blob);
  assert.equal(await sentText.text(), big, 'the string as its UTF-8');
  assert.deepEqual(new Uint8Array(await sentBytes.arrayBuffer()), bytes);
  const call = requests[requests.length - 1];
  assert.equal(call[1], 'kv_set');
  assert.equal(call[2], '{"key":"k"}');
  assert.deepEqual(call[4], { value: [`${'n'.repeat(31)}1`, 'text'], extra: [`${'n'.repeat(31)}2`, 'bytes'] });
});

test('without a way to post, the call still goes with its arguments inline', async () => {
  for (const failure of ['refused', 'unavailable'] as const) {
    const { ipc, requests } = page(
      (r, answer) => {
        if (r[1] !== 'bulk_upload') return answer(0, 'null');
        if (failure === 'unavailable') answer(2, 'uploads are not available');
        else answer(0, '"http://127.0.0.1:9/n"');
      },
      () => ({ status: 403 }),
    );
    await ipc.invoke('recognition_save_cropped_image', '{}', { bytes: new Uint8Array([0, 255, 7]), note: 'é' });
    const call = requests[requests.length - 1];
    assert.equal(call[1], 'recognition_save_cropped_image', failure);
    assert.deepEqual(JSON.parse(call[2]), { bytes: [0, 255, 7], note: 'é' }, failure);
    assert.equal(call.length, 4, failure);
  }
});
