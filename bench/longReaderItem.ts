// A long book item for the reader benchmark, printed as JSON: a main line of
// 150 half-moves played by a seeded random walk (legal by construction), a
// comment on most rows, a footnote with two variants every eight rows (one of
// them with a nested pair), so the branch list beside the board is long too,
// and two playable branches at the end of the line.
//
//   node --import tsx bench/longReaderItem.ts <id> <comments.json>
import fs from 'node:fs';
import { initialBoard, otherSide, type Board, type Side } from '../web/xiangqi/board';
import type { Cuc, Footnote, MoveRow } from '../web/xiangqi/cuc';
import { boardToFen } from '../web/xiangqi/fen';
import { legalMovesFor } from '../web/xiangqi/moves';
import { countHalfMoves, navPosition, tryResolveStack } from '../web/xiangqi/lineTree';
import { rowsFrom } from '../web/xiangqi/testkit/lines';
import { seededRandom } from '../web/xiangqi/testkit/random';

const MAIN_ROWS = 75;
const BRANCH_EVERY = 8;

const files = 'abcdefghi';
const uci = (m: { from: { col: number; row: number }; to: { col: number; row: number } }) =>
  `${files[m.from.col]}${m.from.row}${files[m.to.col]}${m.to.row}`;

/** `count` half-moves from (board, side): mostly quiet moves, so the game lasts. */
function walk(board: Board, side: Side, count: number, rnd: () => number): string[] {
  const b = board.map((r) => r.slice());
  const out: string[] = [];
  let s = side;
  for (let i = 0; i < count; i++) {
    const moves = legalMovesFor(b, s);
    if (moves.length === 0) break;
    const quiet = moves.filter((m) => !b[m.to.row][m.to.col]);
    const pool = quiet.length > 0 && rnd() < 0.85 ? quiet : moves;
    const m = pool[Math.floor(rnd() * pool.length)];
    out.push(uci(m));
    b[m.to.row][m.to.col] = b[m.from.row][m.from.col];
    b[m.from.row][m.from.col] = null;
    s = otherSide(s);
  }
  return out;
}

export function longReaderItem(id: number, comments: readonly string[]): Cuc {
  const rnd = seededRandom(id * 7919);
  const start = initialBoard();
  const mainMoves = walk(start, 'red', MAIN_ROWS * 2, rnd);
  const main = rowsFrom(start, 'red', 1, mainMoves);
  const rows: MoveRow[] = main.rows.map((row, i) => {
    const text = comments[i % comments.length];
    if (i % 4 === 0) return { ...row, comment: text };
    if (i % 4 === 1) return { ...row, note: text };
    if (i % 4 === 2) return { ...row, blackNote: text };
    return row;
  });
  const footnotes: Footnote[] = [];
  // Each footnote offers two other continuations after its row.
  for (let r = BRANCH_EVERY - 1; r < rows.length - 1; r += BRANCH_EVERY) {
    // The position after row r + 1 (both of its half-moves).
    const prefix = rowsFrom(start, 'red', 1, mainMoves.slice(0, 2 * (r + 1)));
    const variant = (label: string, nested: boolean) => {
      const line = rowsFrom(prefix.board, 'red', r + 2, walk(prefix.board, 'red', 6, rnd));
      if (!nested) return { label, moves: line.rows };
      const last = line.rows[line.rows.length - 1];
      const nestedId = `${label}n${r}`;
      const inner = (l: string) => ({
        label: l,
        moves: rowsFrom(line.board, 'red', last.step + 1, walk(line.board, 'red', 4, rnd)).rows,
      });
      return {
        label,
        moves: [...line.rows.slice(0, -1), { ...last, footnotes: [nestedId] }],
        footnotes: [{ id: nestedId, atStep: last.step + 1, variants: [inner('1'), inner('2')] }],
      };
    };
    const fid = `f${r}`;
    rows[r] = { ...rows[r], footnotes: [fid] };
    footnotes.push({ id: fid, atStep: r + 2, variants: [variant('1', r % 16 === 7), variant('2', false)] });
  }
  // The end of the line offers two branches of its own.
  const endId = rows.length;
  for (const fid of ['x', 'y']) {
    footnotes.push({
      id: fid,
      atStep: endId + 1,
      moves: rowsFrom(main.board, main.side, endId + 1, walk(main.board, main.side, 4, rnd)).rows,
    });
  }
  rows[rows.length - 1] = { ...rows[rows.length - 1], footnotes: ['x', 'y'] };
  return {
    id,
    initialFen: boardToFen(start, 'red'),
    title: `Bài ${id}`,
    mainline: { label: 'main', endsAtFigure: rows.length, moves: rows, footnotes },
  };
}

function main() {
  const id = Number(process.argv[2]);
  const texts = Object.keys(JSON.parse(fs.readFileSync(process.argv[3], 'utf8')) as Record<string, string>);
  const item = longReaderItem(id, texts);
  // Every half-move of the main line replays, or the benchmark would step through a frozen board.
  const line = tryResolveStack(item, 0, [{ type: 'main' }]);
  const max = line ? countHalfMoves(line.moves) : 0;
  const end = navPosition(item, { cuocIdx: 0, stack: [{ type: 'main' }], step: max });
  if (!end || end.state.moves.length !== max) throw new Error('the long item does not replay to its end');
  process.stdout.write(JSON.stringify(item));
}

main();
