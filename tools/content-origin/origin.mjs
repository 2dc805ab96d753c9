// Sets up and starts the local content origin (server.mjs) for development
// runs and tests.
//
// The test certificate authority is made here with openssl, once per state
// folder, and never leaves the machine: its key is not committed anywhere.
// The host trusts it only when CORVESSA_CA_FILE names its certificate.
//
// CLI:
//   node tools/content-origin/origin.mjs prepare [--dir D]
//   node tools/content-origin/origin.mjs serve [--dir D] [--port N] [--log FILE]
//   node tools/content-origin/origin.mjs env [--dir D] [--port N]   (prints the settings to export)
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { layOutRecognitionModels } from './recognition-models.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '../..');
export const DEFAULT_DIR = path.join(REPO, 'build', 'content-origin');
/** Port of the origin that development builds point at. */
export const DEFAULT_PORT = 47443;
/** Trees committed with the project (small files); generated ones come first. */
export const STATIC_TREE = path.join(HERE, 'tree');

/**
 * Plaintext content published into the tree by the content tool at set-up:
 * the project's content, then the origin's own test fixtures.
 */
export const CONTENT_SOURCES = [path.join(REPO, 'content'), path.join(HERE, 'fixtures')];
const CONTENT_TOOL = path.join(REPO, 'tools', 'content-tool', 'content-tool');

/** Files too large to commit, made at set-up: path under the origin -> size. */
export const GENERATED_FILES = {
  '/pikafish/desktop/pikafish.nnue': 53212941,
};

export function originPaths(dir = DEFAULT_DIR) {
  return {
    dir,
    caKey: path.join(dir, 'ca', 'ca.key'),
    caCert: path.join(dir, 'ca', 'ca.pem'),
    key: path.join(dir, 'server', 'server.key'),
    cert: path.join(dir, 'server', 'server.pem'),
    tree: path.join(dir, 'tree'),
  };
}

function openssl(args, cwd) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

/** Makes the test authority, the server certificate and the generated files when missing. */
export function prepareContentOrigin(dir = DEFAULT_DIR) {
  const p = originPaths(dir);
  fs.mkdirSync(path.dirname(p.caKey), { recursive: true, mode: 0o700 });
  fs.mkdirSync(path.dirname(p.key), { recursive: true, mode: 0o700 });
  if (!fs.existsSync(p.caCert) || !fs.existsSync(p.caKey)) {
    openssl([
      'req',
      '-x509',
      '-newkey',
      'rsa:2048',
      '-nodes',
      '-sha256',
      '-days',
      '3650',
      '-subj',
      '/CN=Corvessa local test authority',
      '-keyout',
      p.caKey,
      '-out',
      p.caCert,
      '-addext',
      'basicConstraints=critical,CA:TRUE',
      '-addext',
      'keyUsage=critical,keyCertSign,cRLSign',
    ]);
    fs.rmSync(p.cert, { force: true });
  }
  if (!fs.existsSync(p.cert) || !fs.existsSync(p.key)) {
    const csr = path.join(path.dirname(p.key), 'server.csr');
    const ext = path.join(path.dirname(p.key), 'server.ext');
    fs.writeFileSync(
      ext,
      [
        'basicConstraints=CA:FALSE',
        'keyUsage=critical,digitalSignature,keyEncipherment',
        'extendedKeyUsage=serverAuth',
        'subjectAltName=DNS:localhost,IP:127.0.0.1',
        '',
      ].join('\n'),
    );
    openssl([
      'req',
      '-newkey',
      'rsa:2048',
      '-nodes',
      '-sha256',
      '-subj',
      '/CN=localhost',
      '-keyout',
      p.key,
      '-out',
      csr,
    ]);
    openssl([
      'x509',
      '-req',
      '-in',
      csr,
      '-CA',
      p.caCert,
      '-CAkey',
      p.caKey,
      '-CAcreateserial',
      '-days',
      '825',
      '-sha256',
      '-extfile',
      ext,
      '-out',
      p.cert,
    ]);
    fs.rmSync(csr, { force: true });
  }
  prepareContent(p.tree);
  for (const [urlPath, size] of Object.entries(GENERATED_FILES)) {
    const file = path.join(p.tree, urlPath);
    let have = -1;
    try {
      have = fs.statSync(file).size;
    } catch {
      // not made yet
    }
    if (have !== size) {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      // A stand-in of the exact size: the engine wrapper never reads it.
      fs.writeFileSync(file, '');
      fs.truncateSync(file, size);
    }
  }
  layOutRecognitionModels(p.tree);
  return p;
}

function listFiles(dir) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? listFiles(p) : e.isFile() ? [p] : [];
  });
}

/**
 * Enciphers the committed plaintext content into the tree's "data" and "tts"
 * folders with the content tool, unless the sources and the key are those of
 * the last run (a stamp in the tree says so).
 */
export function prepareContent(tree) {
  const sources = CONTENT_SOURCES.filter((s) => fs.existsSync(s));
  const hash = crypto.createHash('sha256');
  hash.update(`key:${process.env.CORVESSA_DATA_KEY ?? ''}\n`);
  hash.update(fs.readFileSync(path.join(REPO, 'tools', 'content-tool', 'development-data-key.hex')));
  for (const file of sources.flatMap(listFiles).sort()) {
    hash.update(`${path.relative(REPO, file)}\n`);
    hash.update(fs.readFileSync(file));
  }
  const stamp = hash.digest('hex');
  const stampFile = path.join(tree, '.content-stamp');
  if (
    fs.existsSync(stampFile) &&
    fs.readFileSync(stampFile, 'utf8') === stamp &&
    fs.existsSync(path.join(tree, 'data'))
  ) {
    return;
  }
  fs.mkdirSync(tree, { recursive: true });
  execFileSync(CONTENT_TOOL, ['build', ...sources.flatMap((s) => ['--src', s]), '--out', tree], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  fs.writeFileSync(stampFile, stamp);
}

/**
 * Starts the server; resolves once it listens. `stop()` ends it;
 * `requests()` reads its request log.
 */
export async function startContentOrigin({
  dir = DEFAULT_DIR,
  port = 0,
  log = null,
  slow = false,
  extraRoots = [],
} = {}) {
  const p = prepareContentOrigin(dir);
  const readyFile = path.join(dir, `ready-${process.pid}-${Date.now()}.json`);
  const roots = [p.tree];
  if (fs.existsSync(STATIC_TREE)) roots.push(STATIC_TREE);
  // A test's or benchmark's own files, served beside the tree.
  roots.push(...extraRoots);
  const args = [
    path.join(HERE, 'server.mjs'),
    '--cert',
    p.cert,
    '--key',
    p.key,
    '--port',
    String(port),
    '--ready-file',
    readyFile,
    ...roots.flatMap((r) => ['--root', r]),
  ];
  if (log) args.push('--log', log);
  if (slow) args.push('--slow');
  const child = spawn(process.execPath, args, { stdio: ['ignore', 'ignore', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  // Never outlive the process that started it, however that one ends.
  const killChild = () => {
    if (child.exitCode === null) child.kill('SIGKILL');
  };
  process.once('exit', killChild);
  exited.then(() => process.removeListener('exit', killChild));
  const deadline = Date.now() + 15000;
  while (!fs.existsSync(readyFile)) {
    if (child.exitCode !== null) throw new Error('content origin exited during start');
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error('content origin did not start');
    }
    await new Promise((r) => setTimeout(r, 25));
  }
  const ready = JSON.parse(fs.readFileSync(readyFile, 'utf8'));
  fs.rmSync(readyFile, { force: true });
  return {
    origin: ready.origin,
    port: ready.port,
    caFile: p.caCert,
    pid: child.pid,
    async requests() {
      const text = await curlLog(ready.port, p.caCert);
      return text
        .split('\n')
        .filter(Boolean)
        .map((l) => JSON.parse(l));
    },
    async stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
    },
  };
}

// node's own https client trusts only the system store; hand it the test CA.
async function curlLog(port, caFile) {
  const https = await import('node:https');
  return new Promise((resolve, reject) => {
    const req = https.request(
      { host: '127.0.0.1', servername: 'localhost', port, path: '/__log', ca: fs.readFileSync(caFile) },
      (res) => {
        let body = '';
        res.setEncoding('utf8');
        res.on('data', (c) => (body += c));
        res.on('end', () => resolve(body));
      },
    );
    req.on('error', reject);
    req.end();
  });
}

function cliArgs(argv) {
  const o = { dir: DEFAULT_DIR, port: DEFAULT_PORT, log: null };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--dir') o.dir = path.resolve(argv[++i]);
    else if (argv[i] === '--port') o.port = Number(argv[++i]);
    else if (argv[i] === '--log') o.log = argv[++i];
  }
  return o;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [cmd, ...rest] = process.argv.slice(2);
  const o = cliArgs(rest);
  if (cmd === 'prepare') {
    const p = prepareContentOrigin(o.dir);
    console.log(p.caCert);
  } else if (cmd === 'env') {
    const p = originPaths(o.dir);
    console.log(`CORVESSA_CONTENT_ORIGIN=https://localhost:${o.port}`);
    console.log(`CORVESSA_CA_FILE=${p.caCert}`);
  } else if (cmd === 'serve') {
    const p = prepareContentOrigin(o.dir);
    const roots = [p.tree];
    if (fs.existsSync(STATIC_TREE)) roots.push(STATIC_TREE);
    const args = [
      path.join(HERE, 'server.mjs'),
      '--cert',
      p.cert,
      '--key',
      p.key,
      '--port',
      String(o.port),
      ...roots.flatMap((r) => ['--root', r]),
    ];
    if (o.log) args.push('--log', o.log);
    const child = spawn(process.execPath, args, { stdio: 'inherit' });
    for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => child.kill('SIGTERM'));
    child.on('exit', (code) => process.exit(code ?? 0));
  } else {
    console.error('usage: origin.mjs prepare|serve|env [--dir D] [--port N] [--log FILE]');
    process.exit(2);
  }
}
