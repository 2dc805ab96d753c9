// A small engine client for the content generators: one engine process
// (the project's engine wrapper around fairy-stockfish), fixed-depth searches
// with several lines, and nothing else. Every search starts from a cleared
// hash on one thread, so the same position and depth give the same answer on
// every run: the generators stay deterministic under their seed.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import path from 'node:path';
import { createInterface } from 'node:readline';

import { parseUciInfoLine } from '../../web/xiangqi/uci';

const REPO = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const ENGINE_WRAPPER = path.join(REPO, 'binaries', 'pikafish');

export interface EngineLine {
  /** 1-based line number of a multi-line search. */
  multipv: number;
  depth: number;
  /** Mate in n moves for the side to move (negative: it is mated), else null. */
  mate: number | null;
  cp: number | null;
  pv: string[];
}

export interface SearchResult {
  bestmove: string | null;
  lines: EngineLine[];
}

export class Engine {
  private child: ChildProcessWithoutNullStreams;
  private waiting: ((line: string) => boolean)[] = [];
  private collected: string[] = [];
  private multipv = 0;
  name = 'engine';

  private constructor(command: string) {
    this.child = spawn(command, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.child.stderr.resume();
    const rl = createInterface({ input: this.child.stdout });
    rl.on('line', (line) => {
      this.collected.push(line);
      const w = this.waiting[0];
      if (w?.(line)) this.waiting.shift();
    });
  }

  static async start(command = ENGINE_WRAPPER): Promise<Engine> {
    const e = new Engine(command);
    e.send('uci');
    const lines = await e.until((l) => l === 'uciok');
    const id = lines.find((l) => l.startsWith('id name '));
    if (id) e.name = id.slice('id name '.length).trim();
    e.send('setoption name Threads value 1');
    e.send('setoption name Hash value 16');
    await e.ready();
    return e;
  }

  private send(text: string): void {
    this.child.stdin.write(`${text}\n`);
  }

  /** Collects output lines until `done` accepts one; answers them all. */
  private until(done: (line: string) => boolean, timeoutMs = 600_000): Promise<string[]> {
    this.collected = [];
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('engine did not answer')), timeoutMs);
      this.waiting.push((line) => {
        if (!done(line)) return false;
        clearTimeout(timer);
        resolve(this.collected);
        return true;
      });
    });
  }

  async ready(): Promise<void> {
    this.send('isready');
    await this.until((l) => l === 'readyok');
  }

  /**
   * Searches `fen` (after `moves`) to `depth` with `lines` principal lines,
   * from a cleared hash unless `fresh` is false: a game's searches may build
   * on each other and stay reproducible, as long as the same searches follow
   * the same fresh one. The answer holds the last report of every line.
   */
  async search(fen: string, depth: number, lines = 1, moves: string[] = [], fresh = true): Promise<SearchResult> {
    if (lines !== this.multipv) {
      this.send(`setoption name MultiPV value ${lines}`);
      this.multipv = lines;
    }
    if (fresh) {
      this.send('ucinewgame');
      await this.ready();
    }
    this.send(`position fen ${fen}${moves.length ? ` moves ${moves.join(' ')}` : ''}`);
    this.send(`go depth ${depth}`);
    const out = await this.until((l) => l.startsWith('bestmove'));
    const byLine = new Map<number, EngineLine>();
    for (const l of out) {
      const info = parseUciInfoLine(l);
      if (!info || info.pv === null || info.depth === null) continue;
      const m = / multipv (\d+)/.exec(l);
      const k = m ? Number(m[1]) : 1;
      byLine.set(k, {
        multipv: k,
        depth: info.depth,
        mate: info.mate,
        cp: info.scoreCp,
        pv: info.pv.split(' ').filter(Boolean),
      });
    }
    const best = out[out.length - 1]!.split(/\s+/)[1] ?? null;
    return {
      bestmove: best === '(none)' ? null : best,
      lines: [...byLine.values()].sort((a, b) => a.multipv - b.multipv),
    };
  }

  async stop(): Promise<void> {
    if (this.child.exitCode !== null) return;
    const exited = new Promise((r) => this.child.once('exit', r));
    this.send('quit');
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 2000);
    await exited;
    clearTimeout(timer);
  }
}

/** Mates folded into one comparable number for the side to move: higher is better. */
export function lineValue(line: Pick<EngineLine, 'mate' | 'cp'>): number {
  if (line.mate !== null) return line.mate > 0 ? 100_000 - line.mate : -100_000 - line.mate;
  return line.cp ?? 0;
}
