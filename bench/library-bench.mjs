#!/usr/bin/env node
// Library and review figures on the real program (run `bash scripts/build.sh`
// first): the largest catalogue ("sat-pha:sha-zhao-da-quan", 1,348 items in
// 28 chapters) from navigation to its list on screen, every chapter opened,
// and scrolled end to end, side by side with a peer: a bare react-native-web
// FlatList of the same 1,376 rows with the catalogue's window settings in a
// bare Qt WebEngine window (bench/catalogue-peer, built on first use). Rounds
// alternate between the two; frames are counted over 16.7 ms and over 25 ms
// (a missed frame), with the 95th percentile and the longest frame. Then the
// review list over 10,000 stored training records, from navigation to its
// first rows. The pure review-list computation is timed in this process too.
//   node bench/library-bench.mjs [--runs N] [--profile]
// --profile samples the page's CPU during one scroll of each and prints the
// functions that took the most time. The first round leaves a picture of
// each list, scrolled to its end, in build/screenshots.
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { loadavg, tmpdir } from 'node:os';
import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';
import { launchPeer, PEER_HOST } from './catalogue-peer/launch.mjs';

process.env.QTWEBENGINE_DISABLE_SANDBOX ??= '1';
process.env.QT_QPA_PLATFORM ??= 'offscreen';
const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 3;
const BOOK = 'sat-pha:sha-zhao-da-quan';
const DAY = 86_400_000;
const PROFILE = process.argv.includes('--profile');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const ms = (x) => `${x.toFixed(1)} ms`;
const pct = (x) => `${(100 * x).toFixed(1)} %`;
console.log(
  `load average at start: ${loadavg()
    .map((x) => x.toFixed(2))
    .join(' ')}`,
);
const SHOTS = join(process.cwd(), 'build', 'screenshots');
mkdirSync(SHOTS, { recursive: true });
if (!existsSync(PEER_HOST)) execFileSync('bash', ['bench/catalogue-peer/build.sh'], { stdio: 'inherit' });

// 10,000 records over four books, a third of them due now.
function seededRecords(now) {
  const books = ['vkr', 'qtb:1', BOOK, 'shi-yong-can-ju-1'];
  const records = {};
  for (let i = 0; i < 10_000; i++) {
    const dueAt = i % 3 === 0 ? now - i * 1000 : now + (1 + (i % 30)) * DAY;
    records[`${books[i % 4]}:${1 + Math.floor(i / 4)}`] = {
      status: 'solved',
      attempts: 1,
      bestMistakes: 0,
      lastMistakes: 0,
      lastHints: 0,
      solvedAt: now - DAY,
      srs: { reps: 1, intervalDays: 1, ease: 2.5, dueAt },
    };
  }
  return records;
}

// 1. The pure computation, in a fresh process with the page's modules.
const recordsFile = join(tmpdir(), `corvessa-bench-records-${process.pid}.json`);
writeFileSync(recordsFile, JSON.stringify(seededRecords(Date.now())));
const pure = JSON.parse(
  execFileSync(
    process.execPath,
    [
      '--import',
      'tsx',
      '--input-type=module',
      '-e',
      `const load = async (p) => { const m = await import(p); return m.default && typeof m.default === 'object' ? m.default : m; };
       const { reviewSections } = await load(${JSON.stringify(join(process.cwd(), 'web/training/reviewList.ts'))});
       const { reviewRowResolver } = await load(${JSON.stringify(join(process.cwd(), 'web/training/reviewRows.ts'))});
       const records = JSON.parse((await import('node:fs')).readFileSync(process.env.RECORDS_FILE, 'utf8'));
       const resolve = reviewRowResolver({ locale: 'vi', t: (k) => k, catalogs: new Map(), library: null, sessions: null });
       const times = [];
       let rows = 0;
       for (let i = 0; i < 7; i++) { const t0 = performance.now(); const s = reviewSections(records, {}, Date.now(), resolve); times.push(performance.now() - t0); rows = s.reduce((n, x) => n + x.rows.length, 0); }
       console.log(JSON.stringify({ times, rows }));`,
    ],
    { encoding: 'utf8', env: { ...process.env, RECORDS_FILE: recordsFile }, maxBuffer: 64 << 20 },
  )
    .trim()
    .split('\n')
    .at(-1),
);
rmSync(recordsFile, { force: true });
console.log(
  `review list over 10,000 records (pure computation): median ${ms(median(pure.times))}, first ${ms(pure.times[0])}, ${pure.rows} rows`,
);

// 2. The real program and the peer.
const frameProbe = async (page) =>
  page.evaluate(async () => {
    // Scrolls the list to its end in steps of half a screen per frame and times each frame.
    const scroller = document.querySelector('[data-testid="catalog.list"]');
    const frames = [];
    let last = performance.now();
    const t0 = last;
    await new Promise((resolve) => {
      const step = () => {
        const now = performance.now();
        frames.push(now - last);
        last = now;
        if (scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 2 || now - t0 > 60000)
          return resolve();
        scroller.scrollTop += scroller.clientHeight / 2;
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    return { frames: frames.slice(1), total: performance.now() - t0, height: scroller.scrollHeight };
  });

/** The scroll's frames, with the page's CPU sampled during it when asked. */
async function scrollFrames(page, label) {
  await page.evaluate(() => {
    document.querySelector('[data-testid="catalog.list"]').scrollTop = 0;
  });
  // Two quiet frames, so the jump back is not counted.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  if (!PROFILE || profiled.has(label)) return frameProbe(page);
  profiled.add(label);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 1000 });
  await cdp.send('Profiler.start');
  const probe = await frameProbe(page);
  const { profile } = await cdp.send('Profiler.stop');
  printProfile(label, profile);
  await cdp.detach();
  return probe;
}
const profiled = new Set();

/** Self time by function, and time under the page's own modules and under packages. */
function printProfile(label, profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const dt = profile.timeDeltas;
  const total = dt.reduce((a, b) => a + b, 0) / 1000;
  profile.samples.forEach((id, i) => {
    const f = byId.get(id).callFrame;
    const file = f.url.split('/').pop() || '';
    const key = `${f.functionName || '(anonymous)'} ${file}:${f.lineNumber + 1}:${f.columnNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
  });
  const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 15);
  console.log(`CPU profile of the ${label} scroll (${ms(total)} sampled), self time:`);
  for (const [name, t] of top) console.log(`  ${ms(t).padStart(10)}  ${name}`);
}

function frameFigures(probe) {
  const f = probe.frames;
  return {
    total: probe.total,
    frames: f.length,
    over16: f.filter((x) => x > 16.7).length,
    share25: f.filter((x) => x > 25).length / f.length,
    p95: quantile(f, 0.95),
    max: Math.max(...f),
  };
}

// Chapter by chapter: rows far from view are not drawn, so scroll until the
// chapter's header is drawn (not counted), then open it and count the time
// from the press to its first rows drawn at the top of the view (the list
// brings an opened chapter there). First to last, the bench scrolls between
// chapters; last to first, each header lies just above the chapter opened
// before it, so the walk is the openings alone, as a user opening them all.
const openChapters = (page, lastFirst) =>
  page.evaluate(async (lastFirst) => {
    const list = document.querySelector('[data-testid="catalog.list"]');
    const frames = (n) =>
      new Promise((resolve) => {
        const next = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
        next(n);
      });
    const shown = (header) => {
      if (header.getAttribute('aria-expanded') !== 'true') return false;
      const view = list.getBoundingClientRect();
      const box = header.getBoundingClientRect();
      if (Math.abs(box.top - view.top) > 40) return false;
      const below = document.elementFromPoint(box.left + box.width / 2, box.bottom + 30);
      return !!below?.closest('[data-testid^="catalog.item."]');
    };
    const find = async (n) => {
      for (let tries = 0; tries < 400; tries++) {
        const header = document.querySelector(`[data-testid="catalog.group.${n}"]`);
        if (header) return header;
        list.scrollTop += ((lastFirst ? -1 : 1) * list.clientHeight) / 2;
        await frames(2);
      }
      return null;
    };
    if (lastFirst) {
      list.scrollTop = list.scrollHeight;
      for (let tries = 0; tries < 400 && !document.querySelector('[data-testid="catalog.group.28"]'); tries++)
        await frames(1);
    }
    const times = [];
    const walk0 = performance.now();
    for (let i = 1; i <= 28; i++) {
      const header = await find(lastFirst ? 29 - i : i);
      if (!header) break;
      const t0 = performance.now();
      header.click();
      for (let tries = 0; tries < 600 && !shown(header); tries++) await frames(1);
      if (!shown(header)) break;
      times.push(performance.now() - t0);
    }
    return { times, walk: performance.now() - walk0 };
  }, lastFirst);

const app = { catalogOpen: [], allOpened: [], opening: [], slowest: [], walk: [], reviewOpen: [], scroll: [] };
const peer = { scroll: [] };
for (let run = 0; run < RUNS; run++) {
  const { home, kv } = seedProfile('corvessa-bench-library-');
  writeFileSync(
    join(kv, 'training-progress.json'),
    JSON.stringify({ state: { records: seededRecords(Date.now()) }, version: 0 }),
  );
  writeFileSync(
    join(kv, 'onboarding.json'),
    JSON.stringify({ state: { seenBookGuides: { [BOOK]: true } }, version: 0 }),
  );
  const running = await launchApp({ home });
  try {
    const { page } = running;
    await page.setViewportSize({ width: 1000, height: 760 }).catch(() => {});
    await page.locator('[data-testid="home.entry.play"]').waitFor({ timeout: 30000 });
    // Catalogue: from the address to its chapters on screen.
    const catalogue = async () => {
      await page.goto(`corvessa://app/book/${BOOK.replace(':', '-')}`);
      const t0 = Date.now();
      await page.locator('[data-testid^="catalog.group."]').first().waitFor({ timeout: 30000 });
      return Date.now() - t0;
    };
    app.catalogOpen.push(await catalogue());
    const lastFirst = await openChapters(page, true);
    if (lastFirst.times.length !== 28) throw new Error(`opened ${lastFirst.times.length} chapters`);
    app.allOpened.push(lastFirst.walk);
    // Again, on a new screen, first to last.
    await catalogue();
    const opened = await openChapters(page, false);
    if (opened.times.length !== 28) throw new Error(`opened ${opened.times.length} chapters`);
    app.opening.push(opened.times.reduce((a, b) => a + b, 0));
    app.slowest.push(Math.max(...opened.times));
    app.walk.push(opened.walk);
    app.scroll.push(frameFigures(await scrollFrames(page, 'catalogue')));
    if (run === 0) await page.screenshot({ path: join(SHOTS, 'bench-catalogue.png') });
    // Review list over the 10,000 records.
    await page.goto('corvessa://app/review');
    const t0 = Date.now();
    await page.locator('[data-testid^="review.row."]').first().waitFor({ timeout: 60000 });
    app.reviewOpen.push(Date.now() - t0);
  } finally {
    await running.close();
    rmSync(home, { recursive: true, force: true });
  }
  const bare = await launchPeer();
  try {
    await bare.page.locator('[data-testid="peer.group.1"]').waitFor({ timeout: 30000 });
    peer.scroll.push(frameFigures(await scrollFrames(bare.page, 'peer')));
    if (run === 0) await bare.page.screenshot({ path: join(SHOTS, 'bench-catalogue-peer.png') });
  } finally {
    await bare.close();
  }
}

const row = (label, f, figure) =>
  `  ${label.padEnd(36)} ${figure(app.scroll, f).padStart(12)} ${figure(peer.scroll, f).padStart(12)}`;
const of = (runs, key) => median(runs.map((r) => r[key]));
console.log(
  `catalogue ${BOOK}: chapters on screen ${median(app.catalogOpen)} ms after navigation (median of ${RUNS} rounds)`,
);
console.log(`  all 28 chapters opened, last to first: ${ms(median(app.allOpened))} (target under 2,000 ms)`);
console.log(
  `  first to last: the openings (press to rows drawn) ${ms(median(app.opening))} in all, slowest ${ms(median(app.slowest))}; with the bench's scrolling between them ${ms(median(app.walk))}`,
);
console.log(`  scrolled end to end, all chapters open     catalogue         peer`);
console.log(row('frames', 'frames', (runs, k) => String(of(runs, k))));
console.log(row('time', 'total', (runs, k) => ms(of(runs, k))));
console.log(row('frames over 16.7 ms', 'over16', (runs, k) => String(of(runs, k))));
console.log(row('frames over 25 ms (share)', 'share25', (runs, k) => pct(of(runs, k))));
console.log(row('p95 frame', 'p95', (runs, k) => ms(of(runs, k))));
console.log(row('longest frame', 'max', (runs, k) => ms(of(runs, k))));
const ratio = of(peer.scroll, 'share25') > 0 ? of(app.scroll, 'share25') / of(peer.scroll, 'share25') : Infinity;
console.log(
  `  over-25-ms share ${ratio.toFixed(2)}x the peer's (target at most 1.5x); longest frame ${ms(of(app.scroll, 'max'))} (target at most 100 ms)`,
);
console.log(`review list over 10,000 records: first rows ${median(app.reviewOpen)} ms after navigation`);
