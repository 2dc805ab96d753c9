// Saving one position into a store that already holds 5,000 (in 50 groups,
// a tenth of them with a 40-move line): the store's operation, the record
// text the adapter writes after every change, and the host's write of that
// text (a temporary file renamed into place), each timed over many saves.
//   node --import tsx bench/saved-positions-bench.ts [positions] [saves]
import { mkdtempSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  EMPTY_SAVED_POSITIONS,
  createGroupIn,
  groupSavedPositions,
  restoreSavedPositions,
  savePositionIn,
  type SavedPositionsData,
} from '../web/workbench/savedPositions';

const COUNT = Number(process.argv[2] ?? 5000);
const SAVES = Number(process.argv[3] ?? 200);
const FEN = '2bakab2/9/4c4/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
const LINE = 'h2e2 h9g7 h0g2 i9h9 i0h0 b9c7 b0c2 a9b9 a0b0 g6g5'.split(' ');

function seed(): SavedPositionsData {
  let data = EMPTY_SAVED_POSITIONS;
  const groupIds: string[] = [];
  for (let g = 0; g < 50; g++) {
    const r = createGroupIn(data, `Group ${g + 1}`, 1_700_000_000_000 + g, g % 5 === 0 ? null : groupIds[g - 1]);
    data = r.data;
    groupIds.push(r.group?.id as string);
  }
  for (let i = 0; i < COUNT; i++) {
    data = savePositionIn(data, {
      fen: FEN,
      title: `Position ${i + 1}`,
      groupId: groupIds[i % groupIds.length],
      uciMoves: i % 10 === 0 ? [...LINE, ...LINE, ...LINE, ...LINE] : null,
      now: 1_700_000_100_000 + i,
    }).data;
  }
  return data;
}

const ms = (t: bigint) => Number(t) / 1e6;
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];

let data = seed();
const dir = mkdtempSync(join(tmpdir(), 'saved-positions-bench-'));
const file = join(dir, 'saved-positions.json');
const op: number[] = [];
const text: number[] = [];
const write: number[] = [];
const total: number[] = [];
let size = 0;
try {
  for (let i = 0; i < SAVES; i++) {
    const t0 = process.hrtime.bigint();
    data = savePositionIn(data, {
      fen: FEN,
      title: `New ${i}`,
      groupId: data.groups[i % data.groups.length].id,
      now: 1_800_000_000_000 + i,
    }).data;
    const t1 = process.hrtime.bigint();
    const record = JSON.stringify({ state: data, version: 4 });
    const t2 = process.hrtime.bigint();
    writeFileSync(`${file}.tmp`, record);
    renameSync(`${file}.tmp`, file);
    const t3 = process.hrtime.bigint();
    op.push(ms(t1 - t0));
    text.push(ms(t2 - t1));
    write.push(ms(t3 - t2));
    total.push(ms(t3 - t0));
    size = record.length;
  }
  const r0 = process.hrtime.bigint();
  const restored = restoreSavedPositions(JSON.parse(JSON.stringify(data)));
  const r1 = process.hrtime.bigint();
  const tree = groupSavedPositions(restored.groups, restored.positions, 'Ungrouped');
  const r2 = process.hrtime.bigint();
  const line = (name: string, xs: number[]) =>
    console.log(`${name.padEnd(34)} median ${median(xs).toFixed(2)} ms   p95 ${p95(xs).toFixed(2)} ms`);
  console.log(
    `store: ${data.positions.length} positions in ${data.groups.length} groups; record ${(size / 1024).toFixed(0)} KiB`,
  );
  line('save operation', op);
  line('record text (JSON)', text);
  line('host file write (tmp + rename)', write);
  line('save, text and write together', total);
  console.log(`${'restore (parse, rebuild, repair)'.padEnd(34)} ${ms(r1 - r0).toFixed(2)} ms`);
  console.log(`${'group tree for the screen'.padEnd(34)} ${ms(r2 - r1).toFixed(2)} ms (${tree.length} root cards)`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
