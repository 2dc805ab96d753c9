// A 10,000-game PGN imported as a personal book in the real application, end
// to end: from the moment the file is chosen in the host's own file chooser to
// the book's catalogue drawn. Beside it, the same pipeline in Node
// (bench/userBooksBenchmark.ts: reading, drafting and storing the same book).
// Launches alternate with the Node runs; medians are printed.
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

/** The Node pipeline's figure for the 10,000-game PGN, as its own benchmark prints it. */
function nodePipelineMs() {
  const r = spawnSync(process.execPath, ['--import', 'tsx', 'bench/userBooksBenchmark.ts'], { encoding: 'utf8' });
  const line = r.stdout.split('\n').find((l) => /^PGN of 10,000 games/.test(l));
  const m = line?.match(/ in ([\d.]+) s,/);
  return { ms: m ? Number(m[1]) * 1000 : Number.NaN, line: line?.trim() ?? r.stdout.slice(0, 400) };
}

const screen = await startDisplay();
const app = [];
const peer = [];
let peerLine = '';
try {
  for (let i = 0; i < runs; i++) {
    const { home } = seedProfile('corvessa-import-bench-');
    const a = await launchApp({ home, env: { QT_QPA_PLATFORM: 'xcb', DISPLAY: screen.display }, timeoutMs: 60000 });
    try {
      const { page } = a;
      await byId(page, 'home.entry.add-book').click({ timeout: 60000 });
      await byId(page, 'userBook.add.files').click();
      await answerDialog(screen.display, pgn);
      const chosen = Date.now();
      await byId(page, 'userBook.catalog').waitFor({ timeout: 120000 });
      app.push(Date.now() - chosen);
    } finally {
      await a.close();
      rmSync(home, { recursive: true, force: true });
    }
    const p = nodePipelineMs();
    peer.push(p.ms);
    peerLine = p.line;
  }
} finally {
  screen.stop();
  rmSync(work, { recursive: true, force: true });
}
console.log(`10,000-game PGN, file chosen to catalogue drawn: median ${median(app)} ms (runs ${app.join(', ')})`);
console.log(
  `Node pipeline (userBooksBenchmark): median ${median(peer)} ms (runs ${peer.join(', ')}); its line: ${peerLine}`,
);
console.log(`ratio: ${(median(app) / median(peer)).toFixed(2)}`);
