// Perft (moves counted to a depth) on the start position and two middlegames,
// four ways side by side in one run:
//   api    BoardPosition: legalMoves, makeMove and unmakeMove, as a page's look-ahead uses it
//   board  legalMovesFor on a board that the caller changes in place
//   core   the generator's coded moves on its own cells
//   fs     Debian's fairy-stockfish, `go perft` on the same position
// Rounds are interleaved (each round runs every way on every position and
// depth, the order turning from round to round) and the medians are printed,
// with each way's time over fairy-stockfish's. Then the short counts (perft 1
// to 3), each run in a fresh process, so before the JIT has warmed, against the
// same counts in this warmed process.
//   node --import tsx bench/perft.ts [--rounds N] [--depths 4,5] [--cold-runs N]
import { execFileSync, spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { boardFromFen, otherSide, type Side } from '../web/xiangqi/board';
import { sideFromFen } from '../web/xiangqi/fen';
import {
  MAX_MOVES,
  Position,
  copyPosition,
  fastGenerateCoded,
  fastLegalMoveCount,
  fastMakeCoded,
  fastUnmakeCoded,
} from '../web/xiangqi/moveGen';
import { loadPosition } from '../web/xiangqi/positionSync';
import { BoardPosition } from '../web/xiangqi/position';
import { boardPerft, positionPerft } from '../web/xiangqi/testkit/perft';

const ENGINE = '/usr/games/fairy-stockfish';

export const POSITIONS: { name: string; fen: string }[] = [
  { name: 'start', fen: 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1' },
  { name: 'middlegame 1', fen: '1rbaka2R/5r3/6n2/2p1p1p2/4P1bP1/PpC3Bc1/1nPR2P2/2N2AN2/1c2K1p2/2BAC4 w - - 0 1' },
  { name: 'middlegame 2', fen: 'r1ba1a3/4kn3/2n1b4/pNp1p1p1p/4c4/6P2/P1P2R2P/1CcC5/9/2BAKAB2 w - - 0 1' },
];

type Way = 'api' | 'board' | 'core';
const WAYS: Way[] = ['api', 'board', 'core'];

// Taken once, as the position's module does: the loader reaches exports through getters.
const generateCoded = fastGenerateCoded;
const countMoves = fastLegalMoveCount;
const makeCoded = fastMakeCoded;
const unmakeCoded = fastUnmakeCoded;

function corePerft(pos: Position, side: Side, depth: number, lists: Uint16Array[]): number {
  if (depth === 1) return countMoves(pos, side);
  const list = lists[depth];
  const n = generateCoded(pos, side, list);
  const next = otherSide(side);
  let nodes = 0;
  for (let i = 0; i < n; i++) {
    const move = list[i];
    const captured = makeCoded(pos, move);
    nodes += corePerft(pos, next, depth - 1, lists);
    unmakeCoded(pos, move, captured);
  }
  return nodes;
}

/** One count one way; the position is read from its FEN inside the timing, as a caller would. */
function timeWay(way: Way, fen: string, depth: number): { nodes: number; ms: number } {
  const side = sideFromFen(fen) ?? 'red';
  const t0 = performance.now();
  let nodes: number;
  if (way === 'api') {
    nodes = positionPerft(BoardPosition.fromFen(fen), depth);
  } else if (way === 'board') {
    nodes = boardPerft(boardFromFen(fen), side, depth);
  } else {
    const pos = new Position();
    const loaded = loadPosition(boardFromFen(fen));
    if (!loaded) throw new Error(`not a playable position: ${fen}`);
    copyPosition(pos, loaded);
    const lists = Array.from({ length: depth + 1 }, () => new Uint16Array(MAX_MOVES));
    nodes = corePerft(pos, side, depth, lists);
  }
  return { nodes, ms: performance.now() - t0 };
}

class Engine {
  private child: ChildProcessWithoutNullStreams;
  private buffer = '';
  private waiting: { prefix: string; resolve: (line: string) => void } | null = null;

  constructor() {
    this.child = spawn(ENGINE, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.child.stdout.setEncoding('utf8');
    this.child.stdout.on('data', (chunk: string) => {
      this.buffer += chunk;
      let nl = this.buffer.indexOf('\n');
      while (nl >= 0) {
        const line = this.buffer.slice(0, nl).trim();
        this.buffer = this.buffer.slice(nl + 1);
        const w = this.waiting;
        if (w && line.startsWith(w.prefix)) {
          this.waiting = null;
          w.resolve(line);
        }
        nl = this.buffer.indexOf('\n');
      }
    });
  }

  private ask(text: string, prefix: string): Promise<string> {
    return new Promise((resolve) => {
      this.waiting = { prefix, resolve };
      this.child.stdin.write(text);
    });
  }

  async start(): Promise<void> {
    await this.ask('uci\n', 'uciok');
    await this.ask('setoption name UCI_Variant value xiangqi\nisready\n', 'readyok');
  }

  /** Time from `go perft` to its node count; the position is set before the clock starts. */
  async perft(fen: string, depth: number): Promise<{ nodes: number; ms: number }> {
    await this.ask(`position fen ${fen}\nisready\n`, 'readyok');
    const t0 = performance.now();
    const line = await this.ask(`go perft ${depth}\n`, 'Nodes searched:');
    return { nodes: Number(line.split(':')[1]), ms: performance.now() - t0 };
  }

  quit(): void {
    this.child.stdin.end('quit\n');
  }
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function arg(name: string, fallback: string): string {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const seconds = (ms: number) => (ms / 1000).toFixed(3).padStart(8);
const pad = (s: string | number, n: number) => String(s).padStart(n);

// Names of the functions of the rules and of this benchmark, to tell their
// de-optimisations in V8's trace from those of the TypeScript loader.
const RULES_FILES = ['moveGen.ts', 'position.ts', 'moves.ts', 'board.ts', 'fen.ts', 'testkit/perft.ts'].map((f) =>
  fileURLToPath(new URL(`../web/xiangqi/${f}`, import.meta.url)),
);
const ownFunctions = new Set(
  [...RULES_FILES, fileURLToPath(import.meta.url)].flatMap((file) =>
    [
      ...readFileSync(file, 'utf8').matchAll(
        /(?:function\s+([A-Za-z_$][\w$]*)|^\s+(?:static\s+|private\s+)*(?:get\s+)?([A-Za-z_$][\w$]*)\()/gm,
      ),
    ].map((m) => m[1] ?? m[2]),
  ),
);

/**
 * One short count in a fresh process: nothing of the rules has run or been
 * compiled before it. Also counts V8's de-optimisations of the rules' code
 * during it.
 */
function coldRun(way: Way | 'fs', position: number, depth: number): { ms: number; deopts: number } {
  const out = execFileSync(
    process.execPath,
    [
      '--trace-deopt',
      '--import',
      'tsx',
      fileURLToPath(import.meta.url),
      '--cold',
      way,
      String(position),
      String(depth),
    ],
    { encoding: 'utf8', maxBuffer: 64 << 20 },
  ).trim();
  let deopts = 0;
  for (const m of out.matchAll(/bailout \(kind: deopt[^)]*\)[^<]*<JSFunction ([^ >]+)/g)) {
    if (ownFunctions.has(m[1])) deopts++;
  }
  return { ms: Number(out.slice(out.lastIndexOf('\n') + 1)), deopts };
}

async function cold(): Promise<void> {
  const way = process.argv[3] as Way | 'fs';
  const { fen } = POSITIONS[Number(process.argv[4])];
  const depth = Number(process.argv[5]);
  if (way === 'fs') {
    const engine = new Engine();
    await engine.start();
    const { ms } = await engine.perft(fen, depth);
    engine.quit();
    console.log(ms);
  } else {
    console.log(timeWay(way, fen, depth).ms);
  }
}

async function main(): Promise<void> {
  const rounds = Number(arg('--rounds', '3'));
  const depths = arg('--depths', '4,5').split(',').map(Number);
  const coldRuns = Number(arg('--cold-runs', '3'));
  const haveEngine = existsSync(ENGINE);
  console.log(
    `load average at start: ${loadavg()
      .map((x) => x.toFixed(2))
      .join(' ')}`,
  );
  console.log(`rounds: ${rounds}, depths: ${depths.join(', ')}, medians in seconds`);
  if (!haveEngine) console.log(`fairy-stockfish not found at ${ENGINE}: no comparison`);
  const engine = haveEngine ? new Engine() : null;
  await engine?.start();

  const times = new Map<string, number[]>();
  const nodes = new Map<string, number>();
  const record = (key: string, way: string, result: { nodes: number; ms: number }) => {
    const k = `${key}|${way}`;
    times.set(k, [...(times.get(k) ?? []), result.ms]);
    const known = nodes.get(key);
    if (known !== undefined && known !== result.nodes) {
      console.log(`COUNTS DIFFER: ${key} ${way} gave ${result.nodes}, another way ${known}`);
    }
    nodes.set(key, result.nodes);
  };
  for (let round = 0; round < rounds; round++) {
    for (let p = 0; p < POSITIONS.length; p++) {
      for (const depth of depths) {
        const key = `${p}|${depth}`;
        const order = [...WAYS, 'fs'] as const;
        for (let i = 0; i < order.length; i++) {
          const way = order[(i + round + p) % order.length];
          if (way === 'fs') {
            if (engine) record(key, 'fs', await engine.perft(POSITIONS[p].fen, depth));
          } else {
            record(key, way, timeWay(way, POSITIONS[p].fen, depth));
          }
        }
      }
    }
  }

  console.log('');
  console.log(
    `${'position'.padEnd(13)} depth ${pad('nodes', 11)}      api    board     core       fs   api/fs board/fs  core/fs  target (api/fs)`,
  );
  for (let p = 0; p < POSITIONS.length; p++) {
    for (const depth of depths) {
      const key = `${p}|${depth}`;
      const m = (way: string) => median(times.get(`${key}|${way}`) ?? [Number.NaN]);
      const fs = m('fs');
      const ratio = (way: string) => pad((m(way) / fs).toFixed(2), 8);
      const limit = depth === 5 ? 0.5 : depth === 4 ? 1.0 : null;
      const verdict =
        engine && limit !== null ? `${m('api') / fs <= limit ? 'met' : 'MISSED'} (<= ${limit.toFixed(1)})` : '';
      console.log(
        `${POSITIONS[p].name.padEnd(13)} ${pad(depth, 5)} ${pad(nodes.get(key) ?? 0, 11)} ${seconds(m('api'))} ${seconds(m('board'))} ${seconds(m('core'))} ${seconds(fs)} ${ratio('api')} ${ratio('board')} ${ratio('core')}  ${verdict}`,
      );
    }
  }

  if (coldRuns > 0) {
    console.log('');
    console.log(
      `short counts on the start position, ms: cold (a fresh process, median of ${coldRuns}) / warm (this process), the cold/warm factor, and the de-optimisations of the rules' code in the cold runs (most of any run)`,
    );
    console.log(`depth ${pad('nodes', 7)} ${WAYS.map((w) => w.padStart(30)).join('')}   fs cold`);
    for (let depth = 1; depth <= 3; depth++) {
      const cells: string[] = [];
      let count = 0;
      for (const way of WAYS) {
        const runs = Array.from({ length: coldRuns }, () => coldRun(way, 0, depth));
        const coldMs = median(runs.map((r) => r.ms));
        const deopts = Math.max(...runs.map((r) => r.deopts));
        const warm = median(
          Array.from({ length: 5 }, () => {
            const r = timeWay(way, POSITIONS[0].fen, depth);
            count = r.nodes;
            return r.ms;
          }),
        );
        cells.push(
          `${coldMs.toFixed(2)} / ${warm.toFixed(2)} (${(coldMs / warm).toFixed(1)}x) ${deopts} deopt`.padStart(30),
        );
      }
      const fsCold = haveEngine
        ? median(Array.from({ length: coldRuns }, () => coldRun('fs', 0, depth).ms)).toFixed(2)
        : '-';
      console.log(`${pad(depth, 5)} ${pad(count, 7)} ${cells.join('')}   ${pad(fsCold, 7)}`);
    }
  }
  engine?.quit();
}

// Run as a script (not when another benchmark imports the positions).
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (process.argv[2] === '--cold') void cold();
  else void main();
}
