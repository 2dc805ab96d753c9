#!/usr/bin/env node
// A local stand-in for the content origin: HTTPS on loopback under the name
// "localhost", with a certificate from the project's own test authority
// (see prepare.mjs). It serves one or more directory trees laid out like the
// real origin; the first tree holding a path wins.
//
// Faults for tests are asked for in the path, so that any client can use
// them without extra set-up:
//   /__fault/404/<path>            answers 404
//   /__fault/500/<path>            answers 500
//   /__fault/cut/<path>            declares the full length, sends half, closes
//   /__fault/short-length/<path>   declares a length 1000 bytes short, sends it all
//   /__fault/long-length/<path>    declares 1000 bytes more than the file, sends the file, closes
//   /__fault/no-length/<path>      sends the file chunked, no declared length
//   /__fault/stall/<path>          sends 64 KiB, then nothing until the client leaves
//   /__fault/redirect-foreign/<path>  302 to https://content.invalid/<path>
//   /__fault/redirect-http/<path>     302 to http://localhost:<port>/<path>
//   /__fault/redirect/<path>          302 to /<path> on this origin
//   /__fault/slow/<path>           sends in 64 KiB pieces, 20 ms apart
//   /__fault/<NNN>/<path>          answers that status (429, 503, 599, ...)
//   /__fault/<NNN>x<K>/<path>      answers that status K times for <path>, then the file
//   /__fault/short-body/<path>     the first 31 bytes of the file (shorter than any envelope)
//   /__fault/bad-magic/<path>      the file with its first byte changed
//   /__fault/other-key/<path>      the whole file sealed again, as an envelope, under a
//                                  random key: well formed, but no key of ours opens it
//   /__fault/tampered/<path>       the file with its last byte changed (the tag fails)
// Every fault may also be asked for below /data or /tts: /data/__fault/404/<path>
// is /__fault/404/data/<path>.
// Echoes and texts for the host's HTTPS commands (any method):
//   /__echo/headers                the request headers as a JSON object
//   /__echo/request                {method, headers, body} as JSON
//   /__text/utf16le-bom            "héllo" in UTF-16LE with its mark, labelled iso-8859-1
//   /__text/latin1                 "café €" in windows-1252, labelled "latin1"
// GET /__log answers the request log as JSON lines ({time, method, path, query,
// headers}); DELETE /__log clears it.
//
// CORS: a request from an allowed page origin (the application's own,
// corvessa://app, and any --allow-origin) is answered with that origin;
// requests without an Origin header get "*"; other origins get nothing.
//
// Usage: node server.mjs --cert C --key K --root DIR [--root DIR]... [--port N]
//                        [--host 127.0.0.1] [--log FILE] [--ready-file FILE] [--slow]
//                        [--allow-origin ORIGIN]...
// --slow serves every file as /__fault/slow/ does (to watch progress by eye).
// Prints "content origin listening on https://localhost:<port>" when ready.
import crypto from 'node:crypto';
import https from 'node:https';
import fs from 'node:fs';
import path from 'node:path';

function parseArgs(argv) {
  const opts = {
    roots: [],
    port: 0,
    host: '127.0.0.1',
    cert: null,
    key: null,
    log: null,
    readyFile: null,
    slow: false,
    allowOrigins: ['corvessa://app'],
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const next = () => argv[++i];
    if (a === '--root') opts.roots.push(path.resolve(next()));
    else if (a === '--port') opts.port = Number(next());
    else if (a === '--host') opts.host = next();
    else if (a === '--cert') opts.cert = next();
    else if (a === '--key') opts.key = next();
    else if (a === '--log') opts.log = next();
    else if (a === '--ready-file') opts.readyFile = next();
    else if (a === '--slow') opts.slow = true;
    else if (a === '--allow-origin') opts.allowOrigins.push(next());
    else throw new Error(`unknown argument ${a}`);
  }
  if (!opts.cert || !opts.key || opts.roots.length === 0) {
    throw new Error('usage: server.mjs --cert C --key K --root DIR [--port N] [--log FILE]');
  }
  return opts;
}

const opts = parseArgs(process.argv.slice(2));
const log = [];

function record(entry) {
  log.push(entry);
  if (opts.log) fs.appendFileSync(opts.log, JSON.stringify(entry) + '\n');
}

/** The file for a request path, or null; never leaves the roots. */
function resolveFile(urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  for (const root of opts.roots) {
    const full = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
    if (full !== root && !full.startsWith(root + path.sep)) continue;
    try {
      const st = fs.statSync(full);
      if (st.isFile()) return { full, size: st.size };
    } catch {
      // try the next root
    }
  }
  return null;
}

const FAULTS = new Set([
  'cut',
  'short-length',
  'long-length',
  'no-length',
  'stall',
  'redirect-foreign',
  'redirect-http',
  'redirect',
  'slow',
  'short-body',
  'bad-magic',
  'other-key',
  'tampered',
]);
const STATUS_TEXT = { 404: 'not found', 500: 'server error' };
// How often each "<NNN>x<K>" fault has answered its status, by fault and path.
const statusCounts = new Map();

let corsOrigin = '*';
function baseHeaders() {
  const h = { 'Cache-Control': 'no-store' };
  if (corsOrigin) h['Access-Control-Allow-Origin'] = corsOrigin;
  if (corsOrigin && corsOrigin !== '*') h.Vary = 'Origin';
  return h;
}

function sendPlain(res, status, text, type = 'text/plain') {
  const body = Buffer.isBuffer(text) ? text : Buffer.from(text);
  res.writeHead(status, { ...baseHeaders(), 'Content-Type': type, 'Content-Length': body.length });
  res.end(body);
}

/** The envelope of the content tool's format around `plain`, under a key nobody has. */
function sealUnderRandomKey(plain) {
  const key = crypto.randomBytes(32);
  const nonce = crypto.randomBytes(12);
  const c = crypto.createCipheriv('aes-256-gcm', key, nonce);
  const body = Buffer.concat([c.update(plain), c.final()]);
  return Buffer.concat([Buffer.from('VKR1'), nonce, body, c.getAuthTag()]);
}

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', () => resolve(''));
  });
}

const TEXTS = {
  '/__text/utf16le-bom': () => [
    Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('héllo', 'utf16le')]),
    'text/plain; charset=iso-8859-1',
  ],
  '/__text/latin1': () => [Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x20, 0x80]), 'text/plain; charset=latin1'],
};

const server = https.createServer(
  { cert: fs.readFileSync(opts.cert), key: fs.readFileSync(opts.key) },
  async (req, res) => {
    const url = new URL(req.url, 'https://localhost');
    const origin = req.headers.origin;
    corsOrigin = origin === undefined ? '*' : opts.allowOrigins.includes(origin) ? origin : null;
    if (url.pathname === '/__log') {
      if (req.method === 'DELETE') {
        log.length = 0;
        statusCounts.clear();
        return sendPlain(res, 200, '');
      }
      return sendPlain(res, 200, log.map((e) => JSON.stringify(e)).join('\n'));
    }
    record({
      time: new Date().toISOString(),
      method: req.method,
      path: url.pathname,
      query: url.search,
      url: req.url,
      headers: req.headers,
    });
    if (req.method === 'OPTIONS') {
      const h = baseHeaders();
      if (corsOrigin) {
        h['Access-Control-Allow-Methods'] = 'GET, HEAD';
        h['Access-Control-Allow-Headers'] = req.headers['access-control-request-headers'] ?? '';
        h['Access-Control-Max-Age'] = '600';
      }
      res.writeHead(204, h);
      return res.end();
    }
    if (url.pathname === '/__echo/headers') return sendPlain(res, 200, JSON.stringify(req.headers), 'application/json');
    if (url.pathname === '/__echo/request') {
      const body = await readBody(req);
      return sendPlain(
        res,
        200,
        JSON.stringify({ method: req.method, headers: req.headers, body }),
        'application/json',
      );
    }
    if (TEXTS[url.pathname]) {
      const [body, type] = TEXTS[url.pathname]();
      return sendPlain(res, 200, body, type);
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') return sendPlain(res, 405, 'method not allowed');

    let fault = null;
    let filePath = url.pathname;
    // Also under the data and narration bases, so that a client that only
    // names paths below its base can ask for them: /data/__fault/404/<path>.
    const m = /^(\/data|\/tts)?\/__fault\/([^/]+)(\/.*)$/.exec(url.pathname);
    if (m && (FAULTS.has(m[2]) || /^\d{3}(x\d+)?$/.test(m[2]))) {
      fault = m[2];
      filePath = (m[1] ?? '') + m[3];
    }
    if (!fault && opts.slow) fault = 'slow';
    const statusFault = fault && /^(\d{3})(?:x(\d+))?$/.exec(fault);
    if (statusFault) {
      const status = Number(statusFault[1]);
      const times = statusFault[2] === undefined ? Infinity : Number(statusFault[2]);
      const key = `${fault}${filePath}`;
      const count = statusCounts.get(key) ?? 0;
      if (count < times) {
        statusCounts.set(key, count + 1);
        return sendPlain(res, status, STATUS_TEXT[status] ?? `status ${status}`);
      }
      fault = null;
    }
    if (fault === 'redirect-foreign') {
      res.writeHead(302, { ...baseHeaders(), Location: `https://content.invalid${filePath}`, 'Content-Length': 0 });
      return res.end();
    }
    if (fault === 'redirect-http') {
      res.writeHead(302, {
        ...baseHeaders(),
        Location: `http://localhost:${server.address().port}${filePath}`,
        'Content-Length': 0,
      });
      return res.end();
    }
    if (fault === 'redirect') {
      res.writeHead(302, { ...baseHeaders(), Location: filePath, 'Content-Length': 0 });
      return res.end();
    }

    const file = resolveFile(filePath);
    if (!file) return sendPlain(res, 404, 'not found');
    if (fault === 'short-body' || fault === 'bad-magic' || fault === 'other-key' || fault === 'tampered') {
      let data = fs.readFileSync(file.full);
      if (fault === 'short-body') data = data.subarray(0, Math.min(31, data.length));
      else if (fault === 'other-key') data = sealUnderRandomKey(data);
      else if (data.length > 0) {
        data = Buffer.from(data);
        const at = fault === 'bad-magic' ? 0 : data.length - 1;
        data[at] ^= 0x01;
      }
      return sendPlain(res, 200, data, 'application/octet-stream');
    }
    const headers = { ...baseHeaders(), 'Content-Type': 'application/octet-stream' };
    if (fault === 'short-length') headers['Content-Length'] = Math.max(0, file.size - 1000);
    else if (fault === 'long-length') headers['Content-Length'] = file.size + 1000;
    else if (fault !== 'no-length') headers['Content-Length'] = file.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') return res.end();

    if (fault === 'short-length') {
      // Node refuses to send more than it declared; write the extra bytes to
      // the socket ourselves after the declared body.
      const data = fs.readFileSync(file.full);
      res.write(data.subarray(0, file.size - 1000));
      res.socket.write(data.subarray(file.size - 1000));
      res.socket.end();
      return;
    }
    if (fault === 'cut' || fault === 'long-length') {
      const end = fault === 'cut' ? Math.floor(file.size / 2) : file.size;
      const stream = fs.createReadStream(file.full, { start: 0, end: Math.max(0, end - 1) });
      stream.on('data', (chunk) => res.write(chunk));
      stream.on('end', () => res.socket.destroySoon());
      return;
    }
    if (fault === 'stall') {
      const stream = fs.createReadStream(file.full, { start: 0, end: Math.min(file.size, 65536) - 1 });
      stream.on('data', (chunk) => res.write(chunk));
      // Then nothing more: the client has to notice on its own.
      return;
    }
    if (fault === 'slow') {
      const fd = fs.openSync(file.full, 'r');
      let offset = 0;
      const step = () => {
        if (res.destroyed) return fs.closeSync(fd);
        const buf = Buffer.alloc(Math.min(65536, file.size - offset));
        fs.readSync(fd, buf, 0, buf.length, offset);
        offset += buf.length;
        if (offset >= file.size) {
          fs.closeSync(fd);
          res.end(buf);
        } else {
          res.write(buf);
          setTimeout(step, 20);
        }
      };
      return step();
    }
    fs.createReadStream(file.full).pipe(res);
  },
);

server.on('clientError', (_err, socket) => socket.destroy());
server.listen(opts.port, opts.host, () => {
  const { port } = server.address();
  const address = `https://localhost:${port}`;
  if (opts.readyFile) fs.writeFileSync(opts.readyFile, JSON.stringify({ port, origin: address, pid: process.pid }));
  console.log(`content origin listening on ${address}`);
});

for (const sig of ['SIGINT', 'SIGTERM'])
  process.on(sig, () => server.close(() => process.exit(0)) && setTimeout(() => process.exit(0), 500).unref());
