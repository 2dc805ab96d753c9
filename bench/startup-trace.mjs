// Where the page's start-up time goes, from the web engine's own trace: the
// application is started with a set-up profile, then the page is loaded again
// under tracing until the home screen shows. The scripts are fetched and run
// as at a launch; their compilation is mostly not seen, because the renderer
// keeps the scripts it compiled in memory between loads of one page (a launch
// compiles them afresh: nothing is cached on disk for the app's scheme), so
// the launch figures of bench/startup-bench.mjs stay the ones to compare.
// Prints, from the start of the load:
//   - first paint, first contentful paint and the home screen shown;
//   - each script: fetched (ms after the start), compile and run time;
//   - the main thread's time by kind (script compile, script run, style and
//     layout, paint, garbage collection, other tasks) up to the home screen;
//   - the page's own marks (performance.mark) in order.
//
//   node bench/startup-trace.mjs [runs] [--cold] [--save trace.json]   (after bash scripts/build.sh)
//
// --cold switches V8's in-memory compilation cache off, so each reload compiles
// every script as a launch does.
//
// Prints figures; asserts nothing.
import { writeFileSync } from 'node:fs';
import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';
import { homeShownAfterReload } from './homeShown.mjs';
import { byId } from '../tests/e2e/page.mjs';

const runs = Number(process.argv.find((a) => /^\d+$/.test(a)) ?? 3);
const saveAt = process.argv.indexOf('--save');
const savePath = saveAt > 0 ? process.argv[saveAt + 1] : null;
const cold = process.argv.includes('--cold');

const CATEGORIES = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'v8.execute',
  'v8',
  'disabled-by-default-v8.compile',
  'blink.user_timing',
  'loading',
  'toplevel',
].join(',');

async function traceOneLoad(page) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { categories: CATEGORIES, transferMode: 'ReportEvents' });
  await page.reload({ waitUntil: 'commit' });
  const shown = await homeShownAfterReload(page);
  const marks = await page.evaluate(() => ({
    paints: Object.fromEntries(performance.getEntriesByType('paint').map((p) => [p.name, p.startTime])),
    marks: performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]),
  }));
  await new Promise((r) => setTimeout(r, 300));
  await cdp.send('Tracing.end');
  await done;
  await cdp.detach();
  return { events, shown, ...marks };
}

/** Main-thread time by kind and per-script figures between the load's start and `untilMs`. */
function analyse(events, untilMs) {
  const nav = events.find((e) => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame);
  const t0 = nav ? nav.ts : Math.min(...events.filter((e) => e.ts > 0).map((e) => e.ts));
  const ms = (ts) => (ts - t0) / 1000;
  // The renderer's main thread: the one that ran the scripts.
  const runs = events.filter((e) => e.name === 'EvaluateScript' && e.ph === 'X');
  const mainKey = runs.length ? `${runs[0].pid}:${runs[0].tid}` : null;
  const main = events.filter((e) => `${e.pid}:${e.tid}` === mainKey && e.ph === 'X' && e.dur !== undefined);
  const until = t0 + untilMs * 1000;

  const KIND = [
    [/^(v8\.compile|V8\.Compile|V8\.Parse|v8\.parse|V8\.ScriptCompiler)/i, 'compile'],
    [
      /^(EvaluateScript|v8\.run|FunctionCall|TimerFire|FireAnimationFrame|EventDispatch|RunMicrotasks|v8\.callFunction|V8\.Execute|FireIdleCallback)$/,
      'script',
    ],
    [/^(UpdateLayoutTree|RecalculateStyles|Layout|ParseAuthorStyleSheet|UpdateLayerTree|HitTest)$/, 'style and layout'],
    [/^(Paint|PaintImage|CompositeLayers|Decode Image|ImageDecodeTask|Rasterize)$/, 'paint'],
    [
      /^(MinorGC|MajorGC|V8\.GCScavenger|V8\.GCFinalizeMC|BlinkGC\.AtomicPhase|V8\.GCIncrementalMarking)$/,
      'garbage collection',
    ],
    [/^(ParseHTML)$/, 'HTML'],
  ];
  const kindOf = (name) => KIND.find(([re]) => re.test(name))?.[1] ?? null;
  // Self time per kind: an event's duration less the classified events nested in it.
  const sorted = main.filter((e) => e.ts < until).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const byKind = new Map();
  const stack = [];
  let busy = 0;
  for (const e of sorted) {
    while (stack.length && stack[stack.length - 1].end <= e.ts) stack.pop();
    const end = Math.min(e.ts + e.dur, until);
    const kind = kindOf(e.name);
    if (stack.length === 0 && e.name === 'RunTask') busy += end - e.ts;
    if (!kind) {
      stack.push({ end, kind: null });
      continue;
    }
    const parent = [...stack].reverse().find((s) => s.kind);
    const dur = end - e.ts;
    byKind.set(kind, (byKind.get(kind) ?? 0) + dur);
    if (parent) byKind.set(parent.kind, (byKind.get(parent.kind) ?? 0) - dur);
    stack.push({ end, kind });
  }

  const scripts = new Map();
  const short = (url) => (url ?? '').replace(/^.*\/_expo\/static\/js\/web\//, '').replace(/-[0-9a-f]{32}\.js$/, '.js');
  // Requests name their address when sent; the other events of a request carry only its id.
  const urlOf = new Map();
  for (const e of events)
    if (e.name === 'ResourceSendRequest' && e.args?.data?.url) urlOf.set(e.args.data.requestId, e.args.data.url);
  for (const e of events) {
    const url = e.args?.data?.url ?? urlOf.get(e.args?.data?.requestId);
    if (!url || !/\.js$/.test(url)) continue;
    const s = scripts.get(url) ?? { url: short(url), compile: 0, run: 0, fetchedAt: null };
    if (e.name === 'ResourceFinish') s.fetchedAt = ms(e.ts);
    if (e.ph === 'X' && /compile/i.test(e.name) && `${e.pid}:${e.tid}` === mainKey) s.compile += e.dur / 1000;
    if (e.ph === 'X' && e.name === 'EvaluateScript') s.run += e.dur / 1000;
    scripts.set(url, s);
  }
  return {
    byKind: Object.fromEntries([...byKind].map(([k, v]) => [k, v / 1000])),
    busy: busy / 1000,
    scripts: [...scripts.values()].filter((s) => s.compile || s.run || s.fetchedAt !== null),
  };
}

const results = [];
const app = await launchApp({
  home: seedProfile('corvessa-trace-').home,
  env: cold ? { QTWEBENGINE_CHROMIUM_FLAGS: '--js-flags=--no-compilation-cache' } : {},
});
try {
  await byId(app.page, 'aso.screen.home').waitFor({ timeout: 60000 });
  for (let i = 0; i < runs; i++) {
    const r = await traceOneLoad(app.page);
    if (savePath && i === runs - 1) writeFileSync(savePath, JSON.stringify({ traceEvents: r.events }));
    results.push({ ...r, ...analyse(r.events, r.shown) });
  }
} finally {
  await app.close();
}

const median = (xs) => {
  const s = xs.filter(Number.isFinite).sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};
const f = (x) => (Number.isFinite(x) ? x.toFixed(0) : '-');
console.log(
  `page loads traced: ${results.length}${cold ? ', no compilation cache' : ''} (medians, ms from the start of the load; runs in brackets)`,
);
const line = (label, get) =>
  console.log(`  ${label.padEnd(26)} ${f(median(results.map(get)))} (${results.map((r) => f(get(r))).join(', ')})`);
line('first paint', (r) => r.paints['first-paint']);
line('first contentful paint', (r) => r.paints['first-contentful-paint']);
line('home screen shown', (r) => r.shown);
line('main thread busy', (r) => r.busy);
const kinds = [...new Set(results.flatMap((r) => Object.keys(r.byKind)))];
for (const k of kinds) line(`  ${k}`, (r) => r.byKind[k] ?? 0);
console.log('  scripts (last load): fetched at, compile, run');
for (const s of results[results.length - 1].scripts)
  console.log(
    `    ${s.url.padEnd(40)} ${f(s.fetchedAt).padStart(6)} ${s.compile.toFixed(1).padStart(7)} ${s.run.toFixed(1).padStart(7)}`,
  );
const marks = results[results.length - 1].marks;
if (marks.length) {
  console.log('  marks (last load):');
  for (const [name, at] of marks) console.log(`    ${name.padEnd(40)} ${f(at)}`);
}
