// Large import inputs made from the real sample files, shared by the import
// benchmarks: a PGN text of many games and a CBL library of many records.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { decodeTextFile } from '../web/xiangqi/gbk';
import { parseCbrPosition } from '../web/xiangqi/importCbr';
import type { ImportedGame, MoveTreeNode } from '../web/xiangqi/importTree';
import { parseXqfPosition } from '../web/xiangqi/importXqf';
import { writeCbl } from '../tests/unit/importFileWriters';

// Benchmarks run bundled from a temporary folder, so the samples are found from the working directory.
export const SAMPLES = join(process.cwd(), 'tests', 'fixtures', 'real-files');
export const readSample = (...p: string[]) => new Uint8Array(readFileSync(join(SAMPLES, ...p)));
const ROOT = SAMPLES;
const read = readSample;

/** PGN move text of a tree in ICCS coordinates, variations in parentheses, comments in braces. */
export function movetext(tree: MoveTreeNode[], startRed: boolean): string {
  const out: string[] = [];
  // Explicit stack of work: either text to emit or a line to write.
  type Work = { text: string } | { list: MoveTreeNode[]; ply: number };
  const stack: Work[] = [{ list: tree, ply: 0 }];
  while (stack.length) {
    const w = stack.pop()!;
    if ('text' in w) {
      out.push(w.text);
      continue;
    }
    const [main, ...alts] = w.list;
    if (!main) continue;
    const red = (w.ply % 2 === 0) === startRed;
    const num = `${Math.floor(w.ply / 2) + 1}${red ? '.' : '...'}`;
    out.push(num, main.uci);
    if (main.comment) out.push(`{${main.comment.replace(/[{}]/g, '')}}`);
    const later: Work[] = [];
    for (const alt of alts) {
      later.push({ text: `( ${num} ${alt.uci}${alt.comment ? ` {${alt.comment.replace(/[{}]/g, '')}}` : ''}` });
      later.push({ list: alt.children, ply: w.ply + 1 });
      later.push({ text: ')' });
    }
    later.push({ list: main.children, ply: w.ply + 1 });
    for (let i = later.length - 1; i >= 0; i--) stack.push(later[i]);
  }
  return out.join(' ');
}

export function pgnOf(g: ImportedGame, n: number): string {
  const tags = [`[Event "Sample ${n}"]`, `[Red "Red ${n}"]`, `[Black "Black ${n}"]`, `[FEN "${g.fen}"]`];
  const opening = g.gameInfo?.openingComment ? `{${g.gameInfo.openingComment.replace(/[{}]/g, '')}}\n` : '';
  return `${tags.join('\n')}\n\n${opening}${movetext(g.moveTree, g.fen.split(' ')[1] === 'w')} *\n`;
}

export function buildPgn(games: number): { text: string; nodes: number } {
  const sources: string[] = [];
  // Real PGN texts as they are (Chinese with comments, WXF in full-width forms, ICCS) …
  for (const f of readdirSync(join(ROOT, 'pgn'))) sources.push(decodeTextFile(read('pgn', f)));
  // … and the trees of real XQF and CBR files, variations and comments included, as ICCS PGN.
  const trees: ImportedGame[] = [
    ...readdirSync(join(ROOT, 'xqf')).map((f) => parseXqfPosition(read('xqf', f))),
    parseCbrPosition(read('cbr', 'walker-test.cbr')),
    parseCbrPosition(read('cbr', 'cbl1989-rec14.cbr')),
  ].filter((g) => g.moveTree.length > 0);
  trees.forEach((g, i) => sources.push(pgnOf(g, i)));
  const parts: string[] = [];
  for (let i = 0; i < games; i++) parts.push(sources[i % sources.length]);
  const text = parts.join('\n');
  return { text, nodes: 0 };
}

export function buildCbl(records: number): Uint8Array {
  const lib = read('cbl', 'walker-1989-longhua-35.cbl');
  const view = new DataView(lib.buffer, lib.byteOffset, lib.byteLength);
  const recs: Uint8Array[] = [];
  let slot = 0;
  for (let k = 0; k < 128; k++) {
    const e = 66_624 + k * 276;
    if (view.getInt32(e, true) === 0) continue;
    const slots = view.getInt32(e + 8, true);
    const start = 101_952 + slot * 4096;
    recs.push(lib.slice(start, start + view.getInt32(e + 12, true)));
    slot += slots;
  }
  return writeCbl({ name: 'Benchmark', records: Array.from({ length: records }, (_, i) => recs[i % recs.length]) });
}
