// Counts moves from the start position to a depth (5 unless given) through
// legalMovesFor, then asks fairy-stockfish for the same count, and prints both
// with the time each took.
//   node --import tsx bench/perft.ts [depth]
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { initialBoard, otherSide, type Board, type Side } from '../web/xiangqi/board';
import { legalMovesFor } from '../web/xiangqi/moves';

const depth = Number(process.argv[2] ?? 5);
const ENGINE = '/usr/games/fairy-stockfish';

function perft(board: Board, side: Side, d: number): number {
  const moves = legalMovesFor(board, side);
  if (d === 1) return moves.length;
  const next = otherSide(side);
  let nodes = 0;
  for (let i = 0; i < moves.length; i++) {
    const { from, to } = moves[i];
    const fromRow = board[from.row];
    const toRow = board[to.row];
    const piece = fromRow[from.col];
    const captured = toRow[to.col];
    toRow[to.col] = piece;
    fromRow[from.col] = null;
    nodes += perft(board, next, d - 1);
    fromRow[from.col] = piece;
    toRow[to.col] = captured;
  }
  return nodes;
}

function enginePerft(d: number): Promise<{ nodes: number; seconds: number } | null> {
  if (!existsSync(ENGINE)) return Promise.resolve(null);
  return new Promise((resolve, reject) => {
    const child = spawn(ENGINE, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    let buffer = '';
    let started = 0;
    child.on('error', reject);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk: string) => {
      buffer += chunk;
      let nl: number;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, nl).trim();
        buffer = buffer.slice(nl + 1);
        if (line === 'uciok') {
          child.stdin.write('setoption name UCI_Variant value xiangqi\nposition startpos\nisready\n');
        } else if (line === 'readyok') {
          started = performance.now();
          child.stdin.write(`go perft ${d}\n`);
        } else if (/^Nodes searched:/.test(line)) {
          const seconds = (performance.now() - started) / 1000;
          child.stdin.write('quit\n');
          resolve({ nodes: Number(line.split(':')[1]), seconds });
        }
      }
    });
    child.stdin.write('uci\n');
  });
}

async function main() {
  const t0 = performance.now();
  const nodes = perft(initialBoard(), 'red', depth);
  const ours = (performance.now() - t0) / 1000;
  console.log(`legalMovesFor perft ${depth}: ${nodes} nodes in ${ours.toFixed(2)} s`);

  const engine = await enginePerft(depth);
  if (!engine) {
    console.log(`fairy-stockfish not found at ${ENGINE}; no comparison`);
  } else {
    console.log(`fairy-stockfish perft ${depth}: ${engine.nodes} nodes in ${engine.seconds.toFixed(2)} s`);
    if (engine.nodes !== nodes) console.log('node counts differ!');
    console.log(`ratio (ours / fairy-stockfish time): ${(ours / engine.seconds).toFixed(2)}`);
  }
}

void main();
