// Which modules of each script the first screen actually initialises: the
// application is started with a set-up profile, the page is loaded again with
// V8's precise coverage on until the home screen shows, and every module whose
// factory ran is named through the source maps of an export made with
// `--source-maps` into a separate folder (same sources and settings as the
// build). Per chunk: bytes loaded, bytes of modules run, and the largest
// modules and packages run; with --unused, the largest packages loaded but not run.
//
//   node bench/startup-coverage.mjs <export-with-source-maps> [--top N] [--unused]
//
// Prints figures; asserts nothing.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';
import { lineSources, readSourceMap } from './sourceMaps.mjs';

const mapsDir = process.argv[2];
if (!mapsDir || !existsSync(join(mapsDir, '_expo'))) {
  console.error('usage: node bench/startup-coverage.mjs <export-with-source-maps> [--top N] [--unused]');
  process.exit(2);
}
const topAt = process.argv.indexOf('--top');
const top = topAt > 0 ? Number(process.argv[topAt + 1]) : 20;
const showUnused = process.argv.includes('--unused');

const shortChunk = (url) => url.replace(/^.*\/_expo\/static\/js\/web\//, '').replace(/-[0-9a-f]{32}\.js$/, '.js');
const moduleOf = (source) => source.replace(/^.*node_modules\//, '').replace(/^.*?\/(web|routes)\//, '$1/');
function packageOf(source) {
  const nm = /node_modules\/((@[^/]+\/)?[^/]+)/.exec(source);
  if (nm) return nm[1];
  const own = /\/(web\/[^/]+|routes)\//.exec(source);
  return own ? own[1] : source;
}

/** The modules of a chunk (one `__d(` per line, as the export writes them): line start offsets and sources. */
function chunkModules(path) {
  const text = readFileSync(join(mapsDir, path), 'utf8');
  const firstSource = lineSources(readSourceMap(join(mapsDir, `${path}.map`)));
  const lines = text.split('\n');
  const mods = [];
  let at = 0;
  lines.forEach((l, i) => {
    mods.push({
      start: at,
      end: at + l.length,
      bytes: l.length + 1,
      source: firstSource[i] ?? '(asset or data)',
    });
    at += l.length + 1;
  });
  return mods;
}

const app = await launchApp({ home: seedProfile('corvessa-coverage-').home });
let result;
try {
  const { page } = app;
  await page.locator('[data-testid="aso.screen.home"]').waitFor({ timeout: 60000 });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.startPreciseCoverage', { callCount: true, detailed: false });
  await page.reload({ waitUntil: 'commit' });
  for (;;) {
    try {
      await page.locator('[data-testid="aso.screen.home"]').waitFor({ timeout: 60000 });
      break;
    } catch (e) {
      if (!/navigat|destroyed|detached/i.test(String(e))) throw e;
    }
  }
  result = (await cdp.send('Profiler.takePreciseCoverage')).result;
  await cdp.detach();
} finally {
  await app.close();
}

const pkgRun = new Map();
const pkgUnused = new Map();
const add = (m, k, v) => m.set(k, (m.get(k) ?? 0) + v);
let loadedAll = 0;
let runAll = 0;
for (const script of result) {
  const m = /\/_expo\/static\/js\/web\/[^?#]+\.js/.exec(script.url);
  if (!m || !existsSync(join(mapsDir, `${m[0]}.map`))) continue;
  const mods = chunkModules(m[0]);
  const byStart = new Map(mods.map((x) => [x.start, x]));
  // A module ran when the function that starts its line (its factory) was called.
  const ran = new Set();
  for (const fn of script.functions) {
    const r = fn.ranges[0];
    if (!r || r.count === 0) continue;
    const mod = byStart.get(r.startOffset - '__d('.length);
    if (mod) ran.add(mod);
  }
  const loaded = mods.reduce((s, x) => s + x.bytes, 0);
  const run = [...ran].reduce((s, x) => s + x.bytes, 0);
  loadedAll += loaded;
  runAll += run;
  console.log(
    `${shortChunk(script.url)}: ${loaded} bytes loaded, modules run ${ran.size} of ${mods.length} (${run} bytes)`,
  );
  for (const x of mods)
    add(ran.has(x) ? pkgRun : pkgUnused, `${shortChunk(script.url)} ${packageOf(x.source)}`, x.bytes);
  const big = [...ran].sort((a, b) => b.bytes - a.bytes).slice(0, top);
  for (const x of big) console.log(`    ${String(x.bytes).padStart(8)}  ${moduleOf(x.source)}`);
}
console.log(`in all: ${loadedAll} bytes loaded, ${runAll} bytes of modules run`);
const table = (title, m) => {
  console.log(title);
  for (const [k, v] of [...m].sort((a, b) => b[1] - a[1]).slice(0, top))
    console.log(`    ${String(v).padStart(8)}  ${k}`);
};
table('packages run (bytes)', pkgRun);
if (showUnused) table('packages loaded, not run (bytes)', pkgUnused);
