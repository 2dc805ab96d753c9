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
// GET /__log answers the request log as JSON lines; DELETE /__log clears it.
//
// Usage: node server.mjs --cert C --key K --root DIR [--root DIR]... [--port N]
//                        [--host 127.0.0.1] [--log FILE] [--ready-file FILE] [--slow]
// --slow serves every file as /__fault/slow/ does (to watch progress by eye).
// Prints "content origin listening on https://localhost:<port>" when ready.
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
  '404',
  '500',
  'cut',
  'short-length',
  'long-length',
  'no-length',
  'stall',
  'redirect-foreign',
  'redirect-http',
  'redirect',
  'slow',
]);

function baseHeaders() {
  return { 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' };
}

function sendPlain(res, status, text) {
  res.writeHead(status, { ...baseHeaders(), 'Content-Type': 'text/plain', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

const server = https.createServer({ cert: fs.readFileSync(opts.cert), key: fs.readFileSync(opts.key) }, (req, res) => {
  const url = new URL(req.url, 'https://localhost');
  if (url.pathname === '/__log') {
    if (req.method === 'DELETE') {
      log.length = 0;
      return sendPlain(res, 200, '');
    }
    return sendPlain(res, 200, log.map((e) => JSON.stringify(e)).join('\n'));
  }
  record({ time: new Date().toISOString(), method: req.method, path: req.url });
  if (req.method !== 'GET' && req.method !== 'HEAD') return sendPlain(res, 405, 'method not allowed');

  let fault = null;
  let filePath = url.pathname;
  const m = /^\/__fault\/([^/]+)(\/.*)$/.exec(url.pathname);
  if (m && FAULTS.has(m[1])) {
    fault = m[1];
    filePath = m[2];
  }
  if (!fault && opts.slow) fault = 'slow';
  if (fault === '404') return sendPlain(res, 404, 'not found');
  if (fault === '500') return sendPlain(res, 500, 'server error');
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
});

server.on('clientError', (_err, socket) => socket.destroy());
server.listen(opts.port, opts.host, () => {
  const { port } = server.address();
  const address = `https://localhost:${port}`;
  if (opts.readyFile) fs.writeFileSync(opts.readyFile, JSON.stringify({ port, origin: address, pid: process.pid }));
  console.log(`content origin listening on ${address}`);
});

for (const sig of ['SIGINT', 'SIGTERM'])
  process.on(sig, () => server.close(() => process.exit(0)) && setTimeout(() => process.exit(0), 500).unref());
