// Large bodies between host and page, side by side with their peers, in one run:
//   - http_get_bytes of 1, 5, 10 and 30 MiB from the local content origin
//     against curl of the same URL;
//   - a key-value record of 1, 10 and 47 MB written and read against the same
//     bytes written and read by a small native program (bench/kv-file-peer.cpp);
//   - recognition_read_image of a 3,200 px PNG against reading the file;
//   - the direct way through the channel against the bulk way for small and
//     middling sizes, which is where the threshold comes from.
// Two copies of the program run: one that sends every answer through the
// channel (as builds before the bulk path did) and one that sends every
// answer under a name; arguments go inline or as uploads as asked.
// Rounds are interleaved; medians are printed.
//   bash scripts/build.sh && node bench/bulk-bench.mjs [rounds]
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

import { launchApp } from '../tests/e2e/app.mjs';
import { median, printLoad } from './figures.mjs';
import { startContentOrigin } from '../tools/content-origin/origin.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const rounds = Number(process.argv[2] ?? 5);
const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const MiB = 1024 * 1024;

printLoad();
console.log(`rounds: ${rounds}`);

// --- inputs ---------------------------------------------------------------
const work = mkdtempSync(join(tmpdir(), 'corvessa-bulk-bench-'));
mkdirSync(join(work, 'bulk'));
const getSizes = [1, 5, 10, 30];
for (const n of getSizes) {
  const b = Buffer.alloc(n * MiB);
  for (let i = 0; i < b.length; i++) b[i] = (i * 131 + 7) & 255;
  writeFileSync(join(work, 'bulk', `${n}m.bin`), b);
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}
// A photo-sized picture: smooth shading with grain, so it compresses as a photo does.
function png(w, h) {
  const raw = Buffer.alloc((w * 3 + 1) * h);
  let seed = 12345;
  for (let y = 0; y < h; y++) {
    const row = y * (w * 3 + 1);
    for (let x = 0; x < w; x++) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      const g = (seed >> 16) & 15;
      raw[row + 1 + x * 3] = ((x * 255) / w + g) & 255;
      raw[row + 2 + x * 3] = ((y * 255) / h + g) & 255;
      raw[row + 3 + x * 3] = (((x + y) * 127) / w + g) & 255;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 6 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
const picture = join(work, 'board.png');
writeFileSync(picture, png(3200, 2400));
const pictureBytes = readFileSync(picture).length;

const peerBin = join(ROOT, 'build', 'kv-file-peer');
execFileSync('g++', ['-O2', '-std=c++20', '-o', peerBin, join(ROOT, 'bench', 'kv-file-peer.cpp')]);
const peerDir = join(work, 'peer');
mkdirSync(peerDir);

// --- the two programs -------------------------------------------------------
const origin = await startContentOrigin({ port: Number(new URL(ORIGIN).port || 443), overlays: [work] });
const env = { CORVESSA_CA_FILE: origin.caFile };
const bulkApp = await launchApp({ env: { ...env, CORVESSA_BULK_THRESHOLD: '0' }, timeoutMs: 60000 });
const directApp = await launchApp({ env: { ...env, CORVESSA_BULK_THRESHOLD: '1000000000000' }, timeoutMs: 60000 });
const apps = { bulk: bulkApp, direct: directApp };
for (const app of Object.values(apps)) {
  await app.waitForPage('the bridge', () => Boolean(window.__CORVESSA_IPC__));
}

/** The host process's resident memory now and at its peak, in MiB. */
function hostMemory(app) {
  const status = readFileSync(`/proc/${app.proc.pid}/status`, 'utf8');
  const kb = (field) => Number(status.match(new RegExp(`${field}:\\s+(\\d+)`))?.[1] ?? Number.NaN);
  return { rss: kb('VmRSS') / 1024, peak: kb('VmHWM') / 1024 };
}
const memoryAtStart = Object.fromEntries(Object.entries(apps).map(([name, app]) => [name, hostMemory(app)]));

/** Runs `what` in the page: its own time in ms, from the call to the value in hand. */
function timed(app, what, arg) {
  return app.page.evaluate(
    async ({ what, arg }) => {
      const ipc = window.__CORVESSA_IPC__;
      window.__benchValues ??= {};
      // A flat string, as JSON.stringify makes the values the page stores.
      const value = (n) => {
        window.__benchValues[n] ??= new TextDecoder().decode(new Uint8Array(n).map((_, i) => 97 + (i % 26)));
        return window.__benchValues[n];
      };
      let check = 0;
      const t0 = performance.now();
      if (what === 'get') {
        const b = await ipc.invoke('http_get_bytes', JSON.stringify({ url: arg.url }));
        check = b.byteLength;
      } else if (what === 'set') {
        const v = value(arg.size);
        const t = performance.now();
        await (arg.upload
          ? ipc.invoke('kv_set', JSON.stringify({ key: arg.key }), { value: v })
          : ipc.invoke('kv_set', JSON.stringify({ key: arg.key, value: v })));
        return { ms: performance.now() - t, check: arg.size };
      } else if (what === 'kvget') {
        const s = await ipc.invoke('kv_get', JSON.stringify({ key: arg.key }));
        check = s.length;
      } else if (what === 'image') {
        const b = await ipc.invoke('recognition_read_image', JSON.stringify({ path: arg.path }));
        check = b.byteLength;
      }
      return { ms: performance.now() - t0, check };
    },
    { what, arg },
  );
}

async function measure(app, what, arg, expected) {
  const r = await timed(app, what, arg);
  if (r.check !== expected) throw new Error(`${what} ${JSON.stringify(arg)}: got ${r.check}, expected ${expected}`);
  return r.ms;
}

function curlMs(url) {
  const out = execFileSync('curl', ['-s', '-o', '/dev/null', '--cacert', origin.caFile, '-w', '%{time_total}', url]);
  return Number(out.toString()) * 1000;
}

function peerMs(size) {
  const [w, r] = execFileSync(peerBin, [peerDir, String(size)])
    .toString()
    .trim()
    .split(' ')
    .map(Number);
  return { w, r };
}

const results = new Map();
const add = (key, v) => results.set(key, [...(results.get(key) ?? []), v]);

const staged = {};
for (const [name, app] of Object.entries(apps)) {
  staged[name] = await app.invoke('recognition_stage_image', { sourcePath: picture });
  if (!staged[name].ok) throw new Error(`staging failed: ${staged[name].error}`);
}

const kvSizes = [1e6, 1e7, 47e6];
// Small and middling sizes for the threshold: each point is the median of many calls.
const sweepSizes = [1024, 4096, 16384, 65536, 262144, 1048576];

for (let round = 0; round < rounds; round++) {
  for (const n of getSizes) {
    const url = `${ORIGIN}/bulk/${n}m.bin`;
    add(`get ${n} curl`, curlMs(url));
    for (const [name, app] of Object.entries(apps))
      add(`get ${n} ${name}`, await measure(app, 'get', { url }, n * MiB));
  }
  for (const size of kvSizes) {
    const p = peerMs(size);
    add(`kv ${size} peer write`, p.w);
    add(`kv ${size} peer read`, p.r);
    for (const [name, app] of Object.entries(apps)) {
      const key = `bench-${size}`;
      add(`kv ${size} ${name} write`, await measure(app, 'set', { key, size, upload: name === 'bulk' }, size));
      add(`kv ${size} ${name} read`, await measure(app, 'kvget', { key }, size));
    }
  }
  const t0 = performance.now();
  readFileSync(picture);
  add('image peer', performance.now() - t0);
  for (const [name, app] of Object.entries(apps)) {
    add(`image ${name}`, await measure(app, 'image', { path: staged[name].value }, pictureBytes));
  }
  for (const size of sweepSizes) {
    for (const [name, app] of Object.entries(apps)) {
      const key = `sweep-${size}`;
      const reps = size <= 65536 ? 15 : 5;
      const w = [];
      const r = [];
      for (let k = 0; k < reps; k++) {
        w.push(await measure(app, 'set', { key, size, upload: name === 'bulk' }, size));
        r.push(await measure(app, 'kvget', { key }, size));
      }
      add(`sweep ${size} ${name} write`, median(w));
      add(`sweep ${size} ${name} read`, median(r));
    }
  }
}

const f = (key) => median(results.get(key));
const ms = (x) => `${x.toFixed(1).padStart(8)} ms`;
console.log('\nhttp_get_bytes (page has the ArrayBuffer) vs curl of the same URL, medians');
console.log('  size     curl          bulk          direct       bulk/curl throughput');
for (const n of getSizes) {
  const c = f(`get ${n} curl`);
  const b = f(`get ${n} bulk`);
  console.log(`  ${String(n).padStart(2)} MiB ${ms(c)} ${ms(b)} ${ms(f(`get ${n} direct`))}   ${(c / b).toFixed(2)}`);
}
console.log('\nkey-value record (ASCII text) vs the same bytes to a file from a native program, medians');
console.log('  size        peer write    bulk write    direct write  peer read     bulk read     direct read');
for (const s of kvSizes) {
  const k = `kv ${s}`;
  console.log(
    `  ${String(s / 1e6).padStart(3)} MB    ${ms(f(`${k} peer write`))} ${ms(f(`${k} bulk write`))} ${ms(f(`${k} direct write`))} ${ms(f(`${k} peer read`))} ${ms(f(`${k} bulk read`))} ${ms(f(`${k} direct read`))}`,
  );
}
console.log(`\nrecognition_read_image of a 3200 x 2400 PNG (${(pictureBytes / MiB).toFixed(1)} MiB), medians`);
console.log(`  file read ${ms(f('image peer'))}   bulk ${ms(f('image bulk'))}   direct ${ms(f('image direct'))}`);
console.log('\nthreshold: kv_set / kv_get of small values, inline and direct against upload and bulk, medians');
console.log('  size       direct write  bulk write    direct read   bulk read');
for (const s of sweepSizes) {
  const k = `sweep ${s}`;
  console.log(
    `  ${String(s).padStart(8)} ${ms(f(`${k} direct write`))} ${ms(f(`${k} bulk write`))} ${ms(f(`${k} direct read`))} ${ms(f(`${k} bulk read`))}`,
  );
}

console.log(
  '\nhost process memory (MiB): resident at start, peak at start, peak at the end (the largest body is 47 MB)',
);
for (const [name, app] of Object.entries(apps)) {
  const end = hostMemory(app);
  const start = memoryAtStart[name];
  console.log(`  ${name.padEnd(7)} ${start.rss.toFixed(0)}  ${start.peak.toFixed(0)}  ${end.peak.toFixed(0)}`);
}

for (const app of Object.values(apps)) await app.close();
await origin.stop();
rmSync(work, { recursive: true, force: true });
