// A 10,000-game PGN imported as a personal book in the real application, end
// to end: from the moment the file is chosen in the host's own file chooser to
// the book's catalogue drawn. Beside it, the same pipeline in Node
// (bench/userBooksBenchmark.ts: reading, drafting and storing the same book).
// Launches alternate with the Node runs; medians are printed, with the page's
// main-thread busy time (the renderer's task time, which the machine's other
// load stretches less than the wall time) beside the Node pipeline's CPU time.
// With CORVESSA_BIN_COMPARE naming another build, its launches take turns
// with this build's, so that two builds are compared under the same load.
//   bash scripts/build.sh && node bench/user-books-import-bench.mjs [runs]
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchApp } from '../tests/e2e/app.mjs';
import { median, printLoad } from './figures.mjs';
import { answerDialog, startDisplay } from '../tests/e2e/display.mjs';
import { byId } from '../tests/e2e/page.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';

const runs = Number(process.argv[2] ?? 3);
printLoad();

const work = mkdtempSync(join(tmpdir(), 'corvessa-import-bench-'));
const pgn = join(work, 'ten-thousand.pgn');
writeFileSync(
  pgn,
  execFileSync(
    process.execPath,
    [
      '--import',
      'tsx',
      '-e',
      "import('./bench/importInputs.ts').then((m) => process.stdout.write((m.buildPgn ?? m.default.buildPgn)(10000).text))",
    ],
    { maxBuffer: 1 << 30 },
  ),
);

/** The Node pipeline's figures for the 10,000-game PGN, as its own benchmark prints them. */
function nodePipeline() {
  const r = spawnSync(process.execPath, ['--import', 'tsx', 'bench/userBooksBenchmark.ts'], { encoding: 'utf8' });
  const line = r.stdout.split('\n').find((l) => /^PGN of 10,000 games/.test(l));
  const m = line?.match(/ in ([\d.]+) s, CPU ([\d.]+) s/);
  return {
    ms: m ? Number(m[1]) * 1000 : Number.NaN,
    cpuMs: m ? Number(m[2]) * 1000 : Number.NaN,
    line: line?.trim() ?? r.stdout.slice(0, 400),
  };
}

/** The renderer main thread's busy time so far, in milliseconds. */
async function pageBusyMs(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return (metrics.find((m) => m.name === 'TaskDuration')?.value ?? Number.NaN) * 1000;
}

/** One import in a fresh launch of `bin`: wall time from the file chosen to the catalogue, and the page's busy time. */
async function importOnce(screen, bin) {
  const { home } = seedProfile('corvessa-import-bench-');
  const a = await launchApp({
    home,
    env: { QT_QPA_PLATFORM: 'xcb', DISPLAY: screen.display },
    timeoutMs: 60000,
    ...(bin ? { bin } : {}),
  });
  try {
    const { page } = a;
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    await byId(page, 'home.entry.add-book').click({ timeout: 60000 });
    await byId(page, 'userBook.add.files').click();
    await answerDialog(screen.display, pgn);
    const chosen = Date.now();
    const busy0 = await pageBusyMs(cdp);
    await byId(page, 'userBook.catalog').waitFor({ timeout: 120000 });
    const wall = Date.now() - chosen;
    return { wall, busy: Math.round((await pageBusyMs(cdp)) - busy0) };
  } finally {
    await a.close();
    rmSync(home, { recursive: true, force: true });
  }
}

const builds = [{ label: 'this build', bin: process.env.CORVESSA_BIN }];
if (process.env.CORVESSA_BIN_COMPARE)
  builds.push({ label: process.env.CORVESSA_BIN_COMPARE, bin: process.env.CORVESSA_BIN_COMPARE });
const app = builds.map(() => ({ wall: [], busy: [] }));
const peer = { wall: [], cpu: [] };
const screen = await startDisplay();
let peerLine = '';
try {
  for (let i = 0; i < runs; i++) {
    for (let b = 0; b < builds.length; b++) {
      const r = await importOnce(screen, builds[b].bin);
      app[b].wall.push(r.wall);
      app[b].busy.push(r.busy);
    }
    const p = nodePipeline();
    peer.wall.push(p.ms);
    peer.cpu.push(p.cpuMs);
    peerLine = p.line;
  }
} finally {
  screen.stop();
  rmSync(work, { recursive: true, force: true });
}
const nodeWall = median(peer.wall);
const nodeCpu = median(peer.cpu);
builds.forEach(({ label }, b) => {
  const { wall, busy } = app[b];
  console.log(
    `10,000-game PGN, file chosen to catalogue drawn (${label}): median ${median(wall)} ms (runs ${wall.join(', ')}); ` +
      `page main thread busy: median ${median(busy)} ms (runs ${busy.join(', ')}); ` +
      `ratio to Node: wall ${(median(wall) / nodeWall).toFixed(2)}, busy to CPU ${(median(busy) / nodeCpu).toFixed(2)}`,
  );
});
console.log(
  `Node pipeline (userBooksBenchmark): median ${nodeWall} ms, CPU ${nodeCpu} ms (runs ${peer.wall.join(', ')}); its line: ${peerLine}`,
);
