#!/usr/bin/env node
// Library and review figures on the real program (run `bash scripts/build.sh`
// first): the largest catalogue ("sat-pha:sha-zhao-da-quan", 1,348 items in
// 28 chapters) from navigation to its list on screen, every chapter opened,
// and scrolled end to end with the frames over 16.7 ms counted; then the
// review list over 10,000 stored training records, from navigation to its
// first rows. The pure review-list computation is timed in this process too.
//   node bench/library-bench.mjs [--runs N]
import { rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';

process.env.QTWEBENGINE_DISABLE_SANDBOX ??= '1';
process.env.QT_QPA_PLATFORM ??= 'offscreen';
const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 3;
const BOOK = 'sat-pha:sha-zhao-da-quan';
const DAY = 86_400_000;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;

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

// 2. The real program.
const frameProbe = async (page) =>
  page.evaluate(async () => {
    // Scrolls the list to its end in steps of one screen per frame and times each frame.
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
    return { frames, total: performance.now() - t0, height: scroller.scrollHeight };
  });

const results = { catalogOpen: [], expandAll: [], scroll: [], slow: [], frames: [], reviewOpen: [] };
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
  const app = await launchApp({ home });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1000, height: 760 }).catch(() => {});
    await page.locator('[data-testid="home.entry.play"]').waitFor({ timeout: 30000 });
    // Catalogue: from the address to its chapters on screen.
    let t0 = Date.now();
    await page.goto(`corvessa://app/book/${BOOK.replace(':', '-')}`);
    t0 = Date.now();
    await page.locator('[data-testid^="catalog.group."]').first().waitFor({ timeout: 30000 });
    results.catalogOpen.push(Date.now() - t0);
    // Every chapter opened, one after the other.
    t0 = Date.now();
    // Rows far from view are not drawn: chapter by chapter, scroll down until its
    // header is drawn, then open it (the list brings an opened chapter to the top).
    const opened = await page.evaluate(async () => {
      const list = document.querySelector('[data-testid="catalog.list"]');
      const frames = (n) =>
        new Promise((resolve) => {
          const next = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
          next(n);
        });
      let count = 0;
      for (let n = 1; n <= 28; n++) {
        let header = null;
        for (let tries = 0; tries < 400 && !header; tries++) {
          header = document.querySelector(`[data-testid="catalog.group.${n}"]`);
          if (header) break;
          list.scrollTop += list.clientHeight / 2;
          await frames(2);
        }
        if (!header) break;
        if (header.getAttribute('aria-expanded') !== 'true') header.click();
        for (let tries = 0; tries < 100 && header.getAttribute('aria-expanded') !== 'true'; tries++) await frames(1);
        if (header.getAttribute('aria-expanded') !== 'true') break;
        count++;
        await frames(3);
      }
      return count;
    });
    if (opened !== 28) throw new Error(`opened ${opened} chapters`);
    results.expandAll.push(Date.now() - t0);
    await page.evaluate(() => (document.querySelector('[data-testid="catalog.list"]').scrollTop = 0));
    const probe = await frameProbe(page);
    results.scroll.push(probe.total);
    results.slow.push(probe.frames.filter((f) => f > 16.7).length);
    results.frames.push(probe.frames.length);
    // Review list over the 10,000 records.
    await page.goto('corvessa://app/review');
    t0 = Date.now();
    await page.locator('[data-testid^="review.row."]').first().waitFor({ timeout: 60000 });
    results.reviewOpen.push(Date.now() - t0);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
}
console.log(
  `catalogue ${BOOK}: chapters on screen ${median(results.catalogOpen)} ms after navigation (median of ${RUNS})`,
);
console.log(`  all 28 chapters opened (1,348 item rows): ${median(results.expandAll)} ms`);
console.log(
  `  scrolled end to end: ${ms(median(results.scroll))}, ${median(results.frames)} frames, ${median(results.slow)} over 16.7 ms`,
);
console.log(`review list over 10,000 records: first rows ${median(results.reviewOpen)} ms after navigation`);
