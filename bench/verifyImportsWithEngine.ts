// Cross-checks every move of every real sample game against an independent
// move generator: Debian's fairy-stockfish in xiangqi mode lists the legal
// moves of each position ("go perft 1") and every node of every imported tree
// must be among them. Also prints each sample's figures for the test table.
//   node --import tsx bench/verifyImportsWithEngine.ts [engine path]
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { decodeTextFile } from '../web/xiangqi/gbk';
import { parseCblLibrary, parseCbrPosition } from '../web/xiangqi/importCbr';
import { parsePgnGames } from '../web/xiangqi/importPgn';
import { countTreeMoves, type ImportedGame, type MoveTreeNode } from '../web/xiangqi/importTree';
import { isEncryptedXqfVersion, parseXqfPosition, readXqfTree, xqfKeys } from '../web/xiangqi/importXqf';
import type { RawMoveNode } from '../web/xiangqi/importTree';
import { coordToUci } from '../web/xiangqi/uci';

const engine = spawn(process.argv[2] ?? '/usr/games/fairy-stockfish', [], { stdio: ['pipe', 'pipe', 'inherit'] });
let buffer = '';
let waiter: ((lines: string[]) => void) | null = null;
let collected: string[] = [];
let until = '';
engine.stdout.on('data', (d) => {
  buffer += d.toString();
  let nl: number;
  while ((nl = buffer.indexOf('\n')) >= 0) {
    const line = buffer.slice(0, nl).trim();
    buffer = buffer.slice(nl + 1);
    collected.push(line);
    if (waiter && line.startsWith(until)) {
      const w = waiter;
      waiter = null;
      w(collected);
      collected = [];
    }
  }
});
function ask(cmd: string, end: string): Promise<string[]> {
  return new Promise((resolve) => {
    collected = [];
    until = end;
    waiter = resolve;
    engine.stdin.write(cmd + '\n');
  });
}

async function legalMoves(fen: string, moves: string[]): Promise<Set<string>> {
  engine.stdin.write(`position fen ${fen}${moves.length ? ' moves ' + moves.join(' ') : ''}\n`);
  const lines = await ask('go perft 1', 'Nodes searched');
  return new Set(lines.filter((l) => /^[a-i]\d[a-i]\d: /.test(l)).map((l) => l.slice(0, 4)));
}

async function verify(name: string, g: ImportedGame): Promise<void> {
  let bad = 0;
  const stack: { list: MoveTreeNode[]; path: string[] }[] = [{ list: g.moveTree, path: [] }];
  while (stack.length) {
    const { list, path } = stack.pop()!;
    if (list.length === 0) continue;
    const legal = await legalMoves(g.fen, path);
    for (const n of list) {
      if (!legal.has(n.uci)) {
        bad++;
        if (bad === 1) console.log(`  first illegal: ${n.uci} after ${path.join(' ')}`);
      }
      stack.push({ list: n.children, path: [...path, n.uci] });
    }
  }
  const comment = g.gameInfo?.openingComment?.slice(0, 12) ?? '';
  console.log(
    `${bad ? 'FAIL' : 'ok  '} ${name} | ${g.fen} | nodes ${countTreeMoves(g.moveTree)} | main ${g.uciMoves.length} | ${g.uciMoves.slice(0, 4).join(' ')} | ${JSON.stringify(comment)}`,
  );
}

/** Every raw move of an XQF file that the reader dropped must be illegal for the engine too. */
async function verifyDropped(name: string, bytes: Uint8Array, g: ImportedGame): Promise<void> {
  const version = bytes[2];
  const keys = isEncryptedXqfVersion(version)
    ? xqfKeys(bytes)
    : { slot: 0, from: 0, to: 0, comment: 0, stream: new Uint8Array(32) };
  const raw = readXqfTree(bytes, version, keys).roots;
  let dropped = 0;
  const stack: { raws: RawMoveNode[]; kept: MoveTreeNode[]; path: string[] }[] = [
    { raws: raw, kept: g.moveTree, path: [] },
  ];
  while (stack.length) {
    const { raws, kept, path } = stack.pop()!;
    const legal = await legalMoves(g.fen, path);
    for (const r of raws) {
      const uci = r.from && r.to ? coordToUci(r.from) + coordToUci(r.to) : '(no square)';
      const k = kept.find((n) => n.uci === uci);
      if (k) {
        stack.push({ raws: r.children, kept: k.children, path: [...path, uci] });
        continue;
      }
      dropped++;
      console.log(
        `     ${name}: dropped ${uci} after ${path.join(' ') || 'the start'}: engine says ${legal.has(uci) ? 'LEGAL (wrongly dropped)' : 'illegal'}`,
      );
    }
  }
  if (dropped === 0) console.log(`     ${name}: no move dropped`);
}

async function main() {
  await ask('uci', 'uciok');
  engine.stdin.write('setoption name UCI_Variant value xiangqi\n');
  engine.stdin.write('setoption name Protocol value ucci\n');
  await ask('isready', 'readyok');
  const root = join(__dirname, '..', 'tests', 'fixtures', 'real-files');
  const read = (d: string, f: string) => new Uint8Array(readFileSync(join(root, d, f)));
  for (const f of readdirSync(join(root, 'xqf')).sort()) {
    const g = parseXqfPosition(read('xqf', f));
    await verify(f, g);
    await verifyDropped(f, read('xqf', f), g);
  }
  for (const f of readdirSync(join(root, 'cbr')).sort()) {
    try {
      await verify(f, parseCbrPosition(read('cbr', f)));
    } catch (e) {
      console.log(`err  ${f} | ${(e as Error).message}`);
    }
  }
  for (const f of readdirSync(join(root, 'pgn')).sort())
    for (const g of parsePgnGames(decodeTextFile(read('pgn', f))).ok) await verify(f, g);
  const lib = parseCblLibrary(read('cbl', 'walker-1989-longhua-35.cbl'));
  for (const [i, g] of lib.ok.entries()) await verify(`cbl #${i} ${g.title}`, g);
  engine.stdin.end('quit\n');
}
main();
