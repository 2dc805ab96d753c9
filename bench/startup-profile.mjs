// Where the page's start-up script time goes, by package and by module: the
// application is started with a set-up profile and V8's in-memory compilation
// cache switched off (so a reload compiles every script, as a launch does),
// then the page is loaded again under the CPU profiler until the home screen
// shows. Samples are mapped through the source maps of an export made with
// `--source-maps` into a separate folder (same sources and settings as the
// build, so the chunk names match).
//
//   npx expo export --platform web --source-maps --output-dir /tmp/maps   (same environment as scripts/build.sh)
//   node bench/startup-profile.mjs /tmp/maps [runs] [--modules N] [--save last.cpuprofile]
//
// Prints self time per package (our own code per folder of web/), per module
// (the N largest) and per chunk, and the bytes of each script the first screen
// loaded; medians over the runs. Prints figures; asserts nothing.
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';
import { homeShownAfterReload } from './homeShown.mjs';
import { originalPosition, readSourceMap } from './sourceMaps.mjs';

const mapsDir = process.argv[2];
if (!mapsDir || !existsSync(join(mapsDir, '_expo'))) {
  console.error('usage: node bench/startup-profile.mjs <export-with-source-maps> [runs] [--modules N]');
  process.exit(2);
}
const runs = Number(process.argv.slice(3).find((a) => /^\d+$/.test(a)) ?? 3);
const modAt = process.argv.indexOf('--modules');
const topModules = modAt > 0 ? Number(process.argv[modAt + 1]) : 25;
const saveAt = process.argv.indexOf('--save');
const savePath = saveAt > 0 ? process.argv[saveAt + 1] : null;

const consumers = new Map();
function consumerFor(url) {
  const m = /\/_expo\/static\/js\/web\/[^?#]+\.js/.exec(url);
  if (!m) return null;
  if (!consumers.has(m[0])) {
    const file = join(mapsDir, m[0] + '.map');
    consumers.set(m[0], existsSync(file) ? readSourceMap(file) : null);
  }
  return consumers.get(m[0]);
}

const shortChunk = (url) =>
  (url ?? '').replace(/^.*\/_expo\/static\/js\/web\//, '').replace(/-[0-9a-f]{32}\.js$/, '.js');
function packageOf(source) {
  const nm = /node_modules\/((@[^/]+\/)?[^/]+)/.exec(source);
  if (nm) return nm[1];
  const own = /\/(web\/[^/]+|routes)\//.exec(source);
  return own ? own[1] : source;
}
const moduleOf = (source) => source.replace(/^.*node_modules\//, '').replace(/^.*?\/(web|routes)\//, '$1/');

async function profileOneLoad(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await page.reload({ waitUntil: 'commit' });
  const shown = await homeShownAfterReload(page);
  const { profile } = await cdp.send('Profiler.stop');
  const sizes = await page.evaluate(() =>
    performance
      .getEntriesByType('resource')
      .filter((e) => e.name.endsWith('.js'))
      .map((e) => [e.name, e.decodedBodySize || e.encodedBodySize || 0]),
  );
  await cdp.detach();
  return { profile, shown, sizes };
}

function analyse(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const selfUs = new Map();
  const dts = profile.timeDeltas;
  profile.samples.forEach((id, i) => selfUs.set(id, (selfUs.get(id) ?? 0) + (dts[i + 1] ?? 0)));
  const pkg = new Map();
  const mod = new Map();
  const chunk = new Map();
  const add = (m, k, v) => m.set(k, (m.get(k) ?? 0) + v);
  for (const [id, us] of selfUs) {
    const cf = byId.get(id).callFrame;
    let where;
    if (!cf.url) where = { pkg: cf.functionName || '(native)', mod: cf.functionName || '(native)' };
    else {
      const c = consumerFor(cf.url);
      const pos = c ? originalPosition(c, cf.lineNumber + 1, Math.max(cf.columnNumber, 0)) : null;
      const src = pos?.source ?? shortChunk(cf.url);
      where = { pkg: packageOf(src), mod: moduleOf(src) };
      add(chunk, shortChunk(cf.url), us / 1000);
    }
    add(pkg, where.pkg, us / 1000);
    add(mod, where.mod, us / 1000);
  }
  return { pkg, mod, chunk, total: [...selfUs.values()].reduce((a, b) => a + b, 0) / 1000 };
}

const QUIET_CACHE = { QTWEBENGINE_CHROMIUM_FLAGS: '--js-flags=--no-compilation-cache' };
const results = [];
const app = await launchApp({ home: seedProfile('corvessa-profile-').home, env: QUIET_CACHE });
let sizes = [];
try {
  await app.page.locator('[data-testid="aso.screen.home"]').waitFor({ timeout: 60000 });
  for (let i = 0; i < runs; i++) {
    const r = await profileOneLoad(app.page);
    if (savePath && i === runs - 1) writeFileSync(savePath, JSON.stringify(r.profile));
    sizes = r.sizes;
    results.push({ shown: r.shown, ...analyse(r.profile) });
  }
} finally {
  await app.close();
}

const median = (xs) => {
  const s = xs.filter(Number.isFinite).sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};
const f = (x) => (Number.isFinite(x) ? x.toFixed(1) : '-');
console.log(`page loads profiled: ${results.length}, no compilation cache (medians, ms)`);
console.log(
  `  home screen shown ${median(results.map((r) => r.shown)).toFixed(0)}, sampled ${f(median(results.map((r) => r.total)))}`,
);
const table = (title, key, n) => {
  const keys = new Set(results.flatMap((r) => [...r[key].keys()]));
  const rows = [...keys].map((k) => [k, median(results.map((r) => r[key].get(k) ?? 0))]).sort((a, b) => b[1] - a[1]);
  console.log(`  ${title}`);
  for (const [k, v] of rows.slice(0, n)) if (v >= 0.5) console.log(`    ${f(v).padStart(7)}  ${k}`);
};
table('self time by package', 'pkg', 30);
table('self time by module', 'mod', topModules);
table('self time by chunk', 'chunk', 20);
console.log('  scripts loaded (bytes)');
let total = 0;
for (const [url, bytes] of sizes) {
  total += bytes;
  console.log(`    ${String(bytes).padStart(9)}  ${shortChunk(url)}`);
}
console.log(`    ${String(total).padStart(9)}  in all`);
