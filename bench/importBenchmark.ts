// Import speed and memory: a 10,000-game PGN with variations and comments and
// a CBL library of 1,000 records, both generated from the real sample files,
// plus the time the hostile inputs take to end (a library of nothing but
// record markers among them).
//   node --import tsx bench/importBenchmark.ts
// The script first bundles itself with esbuild (as the page's code is bundled:
// plain module bindings, none of the per-access getters of the test loader),
// then runs each case in its own process so its peak memory is its own.
import { spawnSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseCblLibrary, parseCbrPosition } from '../web/xiangqi/importCbr';
import { parsePgnGames } from '../web/xiangqi/importPgn';
import { countTreeMoves, type ImportedGame } from '../web/xiangqi/importTree';
import { parseXqfPosition } from '../web/xiangqi/importXqf';
import { writeCbr, writeXqf } from '../tests/unit/importFileWriters';
import { buildCbl, buildPgn } from './importInputs';

/** CPU seconds (user and system, all threads) since c0: on a busy machine wall time overstates the work. */
function cpuSeconds(c0: NodeJS.CpuUsage): number {
  const d = process.cpuUsage(c0);
  return (d.user + d.system) / 1e6;
}

function peakMiB(): string {
  return (process.resourceUsage().maxRSS / 1024).toFixed(0);
}

function run(which: string): void {
  if (which === 'pgn') {
    const { text } = buildPgn(10_000);
    const t0 = performance.now();
    const c0 = process.cpuUsage();
    const batch = parsePgnGames(text);
    const s = (performance.now() - t0) / 1000;
    const cpu = cpuSeconds(c0);
    const nodes = batch.ok.reduce((n, g) => n + countTreeMoves(g.moveTree), 0);
    console.log(
      `PGN  ${batch.ok.length} games (${(text.length / 1e6).toFixed(1)} M chars, ${nodes} moves, ${batch.invalidCount} invalid): ${s.toFixed(2)} s, ${(batch.ok.length / s).toFixed(0)} games/s (CPU ${cpu.toFixed(2)} s), peak RSS ${peakMiB()} MiB`,
    );
  } else if (which === 'cbl') {
    const bytes = buildCbl(1000);
    const t0 = performance.now();
    const c0 = process.cpuUsage();
    const lib = parseCblLibrary(bytes);
    const s = (performance.now() - t0) / 1000;
    const cpu = cpuSeconds(c0);
    console.log(
      `CBL  ${lib.ok.length} games (${(bytes.length / 1e6).toFixed(1)} MB, ${lib.invalidCount} invalid): ${s.toFixed(2)} s, ${(lib.ok.length / s).toFixed(0)} games/s (CPU ${cpu.toFixed(2)} s), peak RSS ${peakMiB()} MiB`,
    );
  } else if (which === 'hostile') {
    const time = (name: string, fn: () => unknown) => {
      const t0 = performance.now();
      let out: string;
      try {
        const r = fn() as ImportedGame | { ok: ImportedGame[] };
        const g = 'ok' in r ? r.ok[0] : r;
        out = g ? `${g.uciMoves.length} plies${g.truncated ? ', truncated' : ''}` : 'no game';
      } catch (e) {
        out = `error "${(e as Error).message}"`;
      }
      console.log(`     ${name}: ${out} in ${(performance.now() - t0).toFixed(0)} ms`);
    };
    const chain = 1_000_000;
    const xqf = new Uint8Array(1024 + 8 + chain * 8);
    xqf.set(writeXqf({ version: 10 }).subarray(0, 1024));
    xqf.set([24, 32, 0xf0, 0, 0, 0, 0, 0], 1024);
    const moves = [
      [72, 62],
      [79, 67],
      [62, 72],
      [67, 79],
    ];
    for (let i = 0; i < chain; i++) xqf.set([moves[i % 4][0] + 24, moves[i % 4][1] + 32, 0xf0, 0], 1032 + i * 8);
    time('XQF million-node chain', () => parseXqfPosition(xqf));
    const cbr = new Uint8Array(2218 + chain * 4);
    cbr.set(writeCbr({}).subarray(0, 2214));
    const idx = (v: number) => (9 - (v % 10)) * 9 + Math.floor(v / 10);
    for (let i = 0; i < chain; i++)
      cbr.set([i + 1 < chain ? 0 : 1, 0, idx(moves[i % 4][0]), idx(moves[i % 4][1])], 2218 + i * 4);
    time('CBR million-node chain', () => parseCbrPosition(cbr));
    const deep = '1. h2e2 '.concat('( 1. h2e2 '.repeat(10_000), ')'.repeat(10_000));
    time('PGN 10,000 nested variations', () => parsePgnGames(deep));
    time('PGN 10,000 unmatched opens', () => parsePgnGames('1. h2e2 h9g7 ' + '('.repeat(10_000)));
    const long = Array.from({ length: 250_000 }, (_, i) => ['h0g2', 'h9g7', 'g2h0', 'g7h9'][i % 4]).join(' ');
    time('PGN 250,000-ply line', () => parsePgnGames(long));
    // A library-sized file of nothing but record markers, just under the library bound.
    const marker = new TextEncoder().encode('CCBridge Record\u0000');
    const flood = new Uint8Array(268_000_000);
    flood.set(new TextEncoder().encode('CCBridgeLibrary\u0000'));
    for (let at = 16; at + marker.length <= flood.length; at += marker.length) flood.set(marker, at);
    time('CBL 268 MB of record markers', () => parseCblLibrary(flood));
  }
}

const which = process.argv[2];
if (which) run(which);
else {
  const bundle = join(tmpdir(), `corvessa-import-bench-${process.pid}.cjs`);
  const esbuild = join(__dirname, '..', 'node_modules', '.bin', 'esbuild');
  const built = spawnSync(
    esbuild,
    [__filename, '--bundle', '--platform=node', `--outfile=${bundle}`, '--log-level=warning'],
    { stdio: 'inherit' },
  );
  if (built.status !== 0) process.exit(1);
  try {
    for (const w of ['pgn', 'cbl', 'hostile']) spawnSync(process.execPath, [bundle, w], { stdio: 'inherit' });
  } finally {
    rmSync(bundle, { force: true });
  }
}
