// The late endgame chapters (long mates): items per minute per core of the
// puzzle generator, beside the generator as it stood at an earlier commit
// (the peer), in one run. For each chapter both run at once on one engine
// each, over the chapter's own items from the same seeds, for the same
// minutes, so the shared machine's load weighs on both alike. Prints, per
// chapter and side: items made, items per minute per core, seconds per item
// (median, p95, max) and the mate lengths made.
//
//   node --import tsx bench/endgame-rate-bench.ts [--book K] [--chapters 8,9,10] [--minutes M] [--peer REV] [--seed S]
//
// The peer's generator is unpacked from git into build/ (it shares this
// checkout's engine client). Prints figures; asserts nothing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { Engine } from '../tools/content-gen/engine';
import { chapterBand, makePuzzle, mateBand, positionKey } from '../tools/content-gen/fill';
import * as current from '../tools/content-gen/puzzles';
import { Rng } from '../tools/content-gen/random';
import { getBookIndex } from '../web/content/bookRegistry';
import type { Board } from '../web/xiangqi/board';
import { boardToFen } from '../web/xiangqi/fen';

const REPO = path.resolve(__dirname, '..');
const args = process.argv.slice(2);
const opt = (name: string, fallback: string) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1]! : fallback;
};
const book = opt('--book', 'shi-yong-can-ju-1');
const chapters = opt('--chapters', '8,9,10').split(',').map(Number);
const minutes = Number(opt('--minutes', '10'));
// The last commit before the late chapters took a band of lengths and more than one candidate a walk.
const peerRev = opt('--peer', 'b08629e2');
const seed = opt('--seed', 'endgame-bench');

type Puzzles = typeof current;
type Made = { mateIn: number } | null;

async function loadPeer(): Promise<Puzzles> {
  const dir = path.join(REPO, 'build', `endgame-peer-${peerRev}`);
  if (!fs.existsSync(path.join(dir, 'tools', 'content-gen', 'puzzles.ts'))) {
    fs.mkdirSync(dir, { recursive: true });
    const tar = execFileSync('git', ['archive', peerRev, 'tools/content-gen', 'web/xiangqi'], {
      cwd: REPO,
      maxBuffer: 1 << 28,
    });
    execFileSync('tar', ['-x', '-C', dir], { input: tar });
  }
  return (await import(path.join(dir, 'tools', 'content-gen', 'puzzles.ts'))) as Puzzles;
}

/** The peer's item loop: placements from the item's seed, each walked to exactly `n` and verified as it stands. */
async function peerPuzzle(peer: Puzzles, engine: Engine, id: number, n: number): Promise<Made> {
  const plan = peer.PUZZLE_BOOKS.find((b) => b.key === book)!;
  const banded = { ...plan, minN: n, maxN: n };
  const rng = new Rng(`${seed}:${book}:${id}`);
  const seen = new Set<string>();
  for (let attempts = 0; attempts < 6000; ) {
    const board = peer.randomPlacement(rng, plan);
    if (!board) continue;
    attempts++;
    const start: Board | null = await peer.walkToMate(engine, board, 'red', n, peer.walkDepth(n, plan.kind));
    if (!start) continue;
    const key = positionKey(boardToFen(start, 'red'));
    if (seen.has(key)) continue;
    seen.add(key);
    const p = await peer.verifyPuzzle(engine, start, 'red', banded, 14);
    if (p) return { mateIn: p.mateIn };
  }
  return null;
}

interface Run {
  made: number[];
  itemSeconds: number[];
  ms: number;
}

/**
 * One side's run: the chapter's items in turn for the given minutes. An item
 * still being made when they are up is given up (its time counts, nothing
 * made), so a slow side cannot stretch the window.
 */
async function runSide(name: string, ids: number[], make: (engine: Engine, id: number) => Promise<Made>): Promise<Run> {
  const engine = await Engine.start();
  const out: Run = { made: [], itemSeconds: [], ms: 0 };
  const t0 = performance.now();
  const window = minutes * 60_000;
  let timer: NodeJS.Timeout | undefined;
  const over = new Promise<'over'>((resolve) => {
    timer = setTimeout(() => resolve('over'), window);
  });
  // The generator searches through this one: once the window is over, a
  // search it still asks for fails, and the item given up stops there.
  let closed = false;
  const guarded: Engine = Object.assign(Object.create(engine) as Engine, {
    search: (...a: Parameters<Engine['search']>) =>
      closed ? Promise.reject(new Error('the window is over')) : engine.search(...a),
  });
  try {
    for (const id of ids) {
      const t = performance.now();
      const job = make(guarded, id);
      job.catch(() => undefined);
      const p = await Promise.race([job, over]);
      if (p === 'over') break;
      out.itemSeconds.push((performance.now() - t) / 1000);
      if (p) out.made.push(p.mateIn);
      process.stderr.write(
        `  ${name} #${id}: ${p ? `mate in ${p.mateIn}` : 'none'} in ${out.itemSeconds.at(-1)!.toFixed(0)} s\n`,
      );
    }
  } finally {
    clearTimeout(timer);
    closed = true;
    out.ms = Math.min(performance.now() - t0, window);
    // A search still running is cut short with the engine.
    await engine.stop();
  }
  return out;
}

function quantile(xs: number[], q: number): number {
  if (!xs.length) return Number.NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)]!;
}

function describe(name: string, s: Run): string {
  const lengths = new Map<number, number>();
  for (const m of s.made) lengths.set(m, (lengths.get(m) ?? 0) + 1);
  const mix = [...lengths].sort(([a], [b]) => a - b).map(([m, c]) => `${c}×${m}`);
  const perCore = s.made.length / (s.ms / 60_000);
  const secs = (q: number) => quantile(s.itemSeconds, q).toFixed(0);
  return `  ${name.padEnd(8)} ${String(s.made.length).padStart(3)} made in ${(s.ms / 60_000).toFixed(1)} min: ${perCore.toFixed(2)} per minute per core; s/item median ${secs(0.5)}, p95 ${secs(0.95)}, max ${secs(1)}; mates ${mix.join(' ') || '-'}`;
}

async function main() {
  console.log(
    `load average at start: ${os
      .loadavg()
      .map((l) => l.toFixed(2))
      .join(' ')} (${os.cpus().length} cores)`,
  );
  const peer = await loadPeer();
  const plan = current.PUZZLE_BOOKS.find((b) => b.key === book)!;
  const index = getBookIndex(book);
  console.log(`${book}: ${minutes} min a chapter on each side; peer: the generator at ${peerRev}`);
  for (const c of chapters) {
    const ids = index.groups[c - 1]!.itemIds;
    const n = mateBand(plan, c - 1, index.groups.length);
    const band = chapterBand(plan, n);
    console.log(`chapter ${c}: asks mate in ${n} (takes ${band.lowest}-${n}; the peer ${n} only)`);
    const [project, old] = await Promise.all([
      runSide('project', ids, async (engine, id) => {
        const p = await makePuzzle(engine, plan, id, seed, new Set());
        return p && { mateIn: p.verification.mateIn };
      }),
      runSide('peer', ids, (engine, id) => peerPuzzle(peer, engine, id, n)),
    ]);
    console.log(describe('project', project));
    console.log(describe('peer', old));
  }
}

main().then(
  () => process.exit(0),
  (e: unknown) => {
    console.error(e);
    process.exit(1);
  },
);
