// The engine wrapper (binaries/pikafish) speaks the usual option form to
// fairy-stockfish's square-notation dialogue: options set the usual way must
// take effect.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';

const WRAPPER = path.resolve(
  import.meta.dirname ?? path.dirname(new URL(import.meta.url).pathname),
  '../../binaries/pikafish',
);
const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';

function run(lines: string[]): Promise<string[]> {
  return new Promise((resolve, reject) => {
    const child = spawn(WRAPPER, [], { stdio: ['pipe', 'pipe', 'ignore'] });
    let out = '';
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    child.stdout.on('data', (d) => {
      out += d;
      if (/^bestmove/m.test(out)) child.stdin.end('quit\n');
    });
    child.on('error', reject);
    child.on('exit', () => {
      clearTimeout(timer);
      resolve(out.split('\n'));
    });
    child.stdin.write(`${lines.join('\n')}\n`);
  });
}

test('MultiPV set the usual way gives that many lines', async () => {
  const out = await run([
    'uci',
    'setoption name MultiPV value 3',
    'setoption name Hash value 16',
    'isready',
    `position fen ${START}`,
    'go depth 5',
  ]);
  const lines = new Set(out.filter((l) => l.startsWith('info depth 5 ')).map((l) => /multipv (\d+)/.exec(l)?.[1]));
  assert.deepEqual([...lines].sort(), ['1', '2', '3']);
  assert.ok(out.some((l) => /^bestmove [a-i]\d[a-i]\d/.test(l)));
});
