// Start-up and memory figures of the built application beside a minimal Qt
// WebEngine page (bench/startup-peer/), launched the same way and in turn with
// the application, over several rounds with a fresh profile each time and with
// one warm profile reused:
//   - launch to first contentful paint, and to the home screen being shown,
//     against the minimal page's first contentful paint;
//   - renderer and whole-application memory after load (the minimal page's
//     beside it), after a visit to the About tab (the skin pickers), and after
//     starting a game;
//   - the size of the page's main script chunk and of dist/;
//   - the import readers' time and peak memory (bench/importBenchmark.ts).
//
//   bash bench/startup-peer/build.sh       (once, after bash scripts/build.sh)
//   node bench/startup-bench.mjs [runs] [--load-only] [--no-import] [--compare BIN]
//
// --load-only stops each launch once it is loaded (no About tab, no game).
// --compare adds, to every round, a launch of another build of the program
// (a copy of build/corvessa kept beside it, say), for before-and-after figures.
// Memory is the proportional set size (PSS) from /proc, so pages shared between
// a program's processes are counted once. The machine is shared, so the load
// average at the start is printed and the two programs alternate which goes
// first in a round. Prints figures; asserts nothing.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';
import { byId, hintReady, waitUntil } from '../tests/e2e/page.mjs';
import { launchPeer } from './startup-peer.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const runs = Number(process.argv.find((a) => /^\d+$/.test(a)) ?? 5);
const withImport = !process.argv.includes('--no-import');
const loadOnly = process.argv.includes('--load-only');
const compareAt = process.argv.indexOf('--compare');
const compareBin = compareAt > 0 ? resolve(process.argv[compareAt + 1]) : null;

const median = (xs) => {
  const s = [...xs].filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!s.length) return NaN;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const mib = (kb) => kb / 1024;

function childrenOf(pid) {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(name));
    } catch {}
  }
  return out;
}

/** A process's proportional set size and its private memory (pages no other process maps), in kB. */
function memoryKb(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kb = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
    return { pss: kb('Pss'), own: kb('Private_Clean') + kb('Private_Dirty') };
  } catch {
    return { pss: 0, own: 0 };
  }
}

/** The pids of the program's process tree, each with whether it is a renderer
 * (renderers are forked from the web engine's zygote and keep its command
 * line, so they are told apart by their parent). */
function processTree(rootPid) {
  const all = [];
  const queue = [[rootPid, false]];
  while (queue.length) {
    const [p, fromZygote] = queue.shift();
    all.push([p, fromZygote]);
    let cmd = '';
    try {
      cmd = readFileSync(`/proc/${p}/cmdline`, 'utf8');
    } catch {}
    const zygote = cmd.includes('--type=zygote');
    for (const c of childrenOf(p)) queue.push([c, zygote]);
  }
  return all;
}

/** The processor time (user and system, ms) the renderers have used so far: a
 * figure of the page's work that the machine's load moves far less than the
 * times on the clock. */
function rendererCpuMs(rootPid) {
  let ticks = 0;
  for (const [p, renderer] of processTree(rootPid)) {
    if (!renderer) continue;
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {}
  }
  return ticks * 10; // the kernel's clock ticks are 10 ms here
}

/** {renderer, total} PSS in MiB of the application's process tree, and the
 * renderer's private memory (rendererOwn), which unlike the PSS does not move
 * with the other programs that map the web engine's libraries. */
function memory(rootPid) {
  const all = processTree(rootPid);
  let total = 0;
  let renderer = 0;
  let rendererOwn = 0;
  for (const [p, fromZygote] of all) {
    const kb = memoryKb(p);
    total += kb.pss;
    if (fromZygote) {
      renderer += kb.pss;
      rendererOwn += kb.own;
    }
  }
  return { renderer: mib(renderer), rendererOwn: mib(rendererOwn), total: mib(total) };
}

const navigatorCores = () => readFileSync('/proc/cpuinfo', 'utf8').match(/^processor/gm)?.length ?? '?';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Memory settles a little after each step (decoding, collection): sample after a pause.
async function settled(proc) {
  await sleep(1500);
  return memory(proc.pid);
}

async function oneLaunch(home, bin) {
  const app = await launchApp({ home, bin });
  try {
    const { page, proc, startedAt } = app;
    const fcpAt = await app.waitForPage('the first contentful paint', () => {
      const p = performance.getEntriesByName('first-contentful-paint')[0];
      return p ? performance.timeOrigin + p.startTime : 0;
    });
    await byId(page, 'aso.screen.home').waitFor({ timeout: 60000 });
    const homeAt = Date.now();
    const cpu = rendererCpuMs(proc.pid);
    // The home screen's own mark, set when it first renders: free of the
    // harness's polling, which lags behind the page at launch.
    const homeMarkAt = await page.evaluate(() => {
      const m = performance.getEntriesByName('boot: home shown')[0];
      return m ? performance.timeOrigin + m.startTime : Number.NaN;
    });
    const afterLoad = await settled(proc);
    const result = {
      fcp: fcpAt - startedAt,
      home: homeAt - startedAt,
      homeMark: homeMarkAt - startedAt,
      cpu,
      afterLoad,
    };
    if (loadOnly) return result;

    await byId(page, 'aso.tab.explore').click();
    await byId(page, 'board-skin-picker').waitFor({ timeout: 60000 });
    const afterAbout = await settled(proc);

    await byId(page, 'aso.tab.home').click();
    // A press during the tab change can land on the screen going away.
    await sleep(1000);
    await byId(page, 'home.entry.play').click();
    // The setup shows unless the play screen goes straight to a game.
    await waitUntil(
      page,
      () => !!document.querySelector('[data-testid="aso.play.setup"], [data-testid="aso.board"]'),
      undefined,
      'the play screen',
      60000,
    );
    if (await byId(page, 'aso.play.setup').isVisible()) {
      await byId(page, 'play.level.Easy').click();
      await byId(page, 'aso.play.start').click();
    }
    await waitUntil(page, hintReady, undefined, 'the engine to be ready', 60000);
    const afterGame = await settled(proc);
    return { ...result, afterAbout, afterGame };
  } finally {
    await app.close();
  }
}

async function onePeerLaunch() {
  const peer = await launchPeer();
  try {
    return { fcp: peer.fcp, cpu: rendererCpuMs(peer.proc.pid), afterLoad: await settled(peer.proc) };
  } finally {
    await peer.close();
  }
}

/**
 * `runs` rounds of one application launch and one peer launch (and one of the
 * build compared, when given), turning the order round from one round to the next.
 */
async function rounds(appHome, compareHome) {
  const app = [];
  const peer = [];
  const other = [];
  const steps = [
    async () => app.push(await oneLaunch(appHome())),
    async () => peer.push(await onePeerLaunch()),
    ...(compareBin ? [async () => other.push(await oneLaunch(compareHome(), compareBin))] : []),
  ];
  for (let i = 0; i < runs; i++) {
    for (let k = 0; k < steps.length; k++) await steps[(i + k) % steps.length]();
  }
  return { app, peer, other };
}

function report(label, { app: results, peer, other }) {
  const runsOf = (rs, k) => rs.map((r) => r[k].toFixed(0)).join(', ');
  const ms = (rs, k) => `${median(rs.map((r) => r[k])).toFixed(0)} ms (${runsOf(rs, k)})`;
  const peerFcp = median(peer.map((r) => r.fcp));
  const ratio = (rs, k) => `${(median(rs.map((r) => r[k])) / peerFcp).toFixed(2)}x the minimal page's paint`;
  const mem = (rs, k, part) => `${median(rs.map((r) => r[k][part])).toFixed(0)} MiB`;
  console.log(`${label} profile, ${results.length} rounds (medians, runs in brackets):`);
  console.log(`  minimal page, first contentful paint: ${peerFcp.toFixed(0)} ms (${runsOf(peer, 'fcp')})`);
  console.log(`  first contentful paint: ${ms(results, 'fcp')}, ${ratio(results, 'fcp')}`);
  console.log(`  home screen shown:      ${ms(results, 'home')}, ${ratio(results, 'home')}`);
  console.log(`  home screen (its mark): ${ms(results, 'homeMark')}, ${ratio(results, 'homeMark')} (target: 1.5x)`);
  console.log(
    `  renderer processor time to the home screen: ${ms(results, 'cpu')} (minimal page, to its paint: ${ms(peer, 'cpu')})`,
  );
  console.log(
    `  memory after load: renderer ${mem(results, 'afterLoad', 'renderer')} (minimal page ${mem(peer, 'afterLoad', 'renderer')}), ` +
      `its private memory ${mem(results, 'afterLoad', 'rendererOwn')} (minimal page ${mem(peer, 'afterLoad', 'rendererOwn')}), ` +
      `whole application ${mem(results, 'afterLoad', 'total')} (minimal page ${mem(peer, 'afterLoad', 'total')})`,
  );
  if (other.length) {
    console.log(`  compared build ${compareBin}:`);
    console.log(`    first contentful paint: ${ms(other, 'fcp')}, ${ratio(other, 'fcp')}`);
    console.log(`    home screen (its mark): ${ms(other, 'homeMark')}, ${ratio(other, 'homeMark')}`);
    console.log(`    renderer processor time to the home screen: ${ms(other, 'cpu')}`);
    console.log(
      `    memory after load: renderer ${mem(other, 'afterLoad', 'renderer')}, its private memory ${mem(other, 'afterLoad', 'rendererOwn')}`,
    );
  }
  if (loadOnly) return;
  for (const [k, name] of [
    ['afterAbout', 'after the About tab'],
    ['afterGame', 'after starting a game'],
  ]) {
    console.log(
      `  memory ${name.padEnd(22)} renderer ${mem(results, k, 'renderer')}, whole application ${mem(results, k, 'total')}`,
    );
  }
}

function dirBytes(dir) {
  let n = 0;
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    const s = statSync(p);
    n += s.isDirectory() ? dirBytes(p) : s.size;
  }
  return n;
}

console.log(
  `load average at the start: ${loadavg()
    .map((x) => x.toFixed(1))
    .join(', ')} (${navigatorCores()} cores)`,
);
const freshHome = () => seedProfile('corvessa-bench-fresh-').home;
const fresh = await rounds(freshHome, freshHome);
const warmHome = seedProfile('corvessa-bench-warm-').home;
const warmCompareHome = seedProfile('corvessa-bench-warm-').home;
await oneLaunch(warmHome); // fills the profile's caches
if (compareBin) await oneLaunch(warmCompareHome, compareBin);
const warm = await rounds(
  () => warmHome,
  () => warmCompareHome,
);
report('fresh', fresh);
report('warm', warm);

const jsDir = join(ROOT, 'dist', '_expo', 'static', 'js', 'web');
const entry = readdirSync(jsDir).find((n) => n.startsWith('entry-') && n.endsWith('.js'));
const common = readdirSync(jsDir).find((n) => n.startsWith('__common-') && n.endsWith('.js'));
const size = (n) => (n ? statSync(join(jsDir, n)).size : 0);
console.log(
  `main chunk: ${size(entry).toLocaleString('en')} bytes; shared chunk: ${size(common).toLocaleString('en')} bytes`,
);
const fonts = [];
(function walk(d) {
  for (const name of readdirSync(d)) {
    const p = join(d, name);
    if (statSync(p).isDirectory()) walk(p);
    else if (/\.(ttf|otf|woff2?)$/.test(name)) fonts.push(name.replace(/\.[0-9a-f]{32}\./, '.'));
  }
})(join(ROOT, 'dist'));
console.log(`dist/: ${(dirBytes(join(ROOT, 'dist')) / 1048576).toFixed(1)} MiB, fonts: ${fonts.join(', ') || 'none'}`);

if (withImport) {
  console.log('import readers:');
  process.stdout.write(
    execFileSync(process.execPath, ['--import', 'tsx', 'bench/importBenchmark.ts'], { cwd: ROOT, encoding: 'utf8' }),
  );
}
