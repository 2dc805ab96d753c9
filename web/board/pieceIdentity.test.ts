import test from 'node:test';
import assert from 'node:assert/strict';
import { boardFromFen, type Board } from '../xiangqi/board';
import { identifyPieces, type PlacedPiece } from './pieceIdentity';

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w';
const board = (fen: string) => boardFromFen(fen);
const at = (pieces: readonly PlacedPiece[], col: number, row: number) =>
  pieces.find((p) => p.col === col && p.row === row)?.id;
const byId = (pieces: readonly PlacedPiece[]) => new Map(pieces.map((p) => [p.id, `${p.col},${p.row}`]));

/** Each piece of `b` once, with its square and kind. */
function assertCovers(pieces: readonly PlacedPiece[], b: Board) {
  const want = b.flatMap((line, row) => line.flatMap((p, col) => (p ? [`${p.side}${p.type}@${col},${row}`] : [])));
  assert.deepEqual(pieces.map((p) => `${p.piece.side}${p.piece.type}@${p.col},${p.row}`).sort(), want.sort());
  assert.equal(new Set(pieces.map((p) => p.id)).size, pieces.length, 'ids are unique');
}

test('a move carries the moving piece’s id to its new square and leaves every other id in place', () => {
  // [name, before, after, from square, to square, ids that vanish]
  const cases: [string, string, string, [number, number], [number, number], number][] = [
    // Red's cannon h2e2 (rows count from red's side: row 2 is red's cannon row).
    ['quiet move', START, 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b', [7, 2], [4, 2], 0],
    // Red's cannon b2 takes black's knight on b9 over black's cannon on b7.
    ['capture', START, 'rCbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/7C1/9/RNBAKABNR b', [1, 2], [1, 9], 1],
  ];
  for (const [name, from, to, [fc, fr], [tc, tr], vanished] of cases) {
    const first = identifyPieces(board(from), null);
    assertCovers(first, board(from));
    const next = identifyPieces(board(to), first);
    assertCovers(next, board(to));
    assert.equal(at(next, tc, tr), at(first, fc, fr), `${name}: the mover keeps its id`);
    const a = byId(first);
    const b = byId(next);
    const moved = [...b].filter(([id, sq]) => a.get(id) !== sq).map(([id]) => id);
    assert.deepEqual(moved, [at(first, fc, fr)], `${name}: only the mover changed square`);
    assert.equal([...a.keys()].filter((id) => !b.has(id)).length, vanished, `${name}: captured ids`);
    // Back again: the mover returns with its id; a captured piece comes back as one new element.
    const back = identifyPieces(board(from), next);
    assertCovers(back, board(from));
    assert.equal(at(back, fc, fr), at(first, fc, fr), `${name}: the mover keeps its id going back`);
    assert.equal([...byId(back).keys()].filter((id) => !b.has(id)).length, vanished, `${name}: restored pieces`);
  }
});

test('a jump over many moves keeps every piece that stayed and draws each piece once', () => {
  const start = board(START);
  const later = board('r1bakab1r/9/1cn3nc1/p1p1p1p1p/9/2P6/P3P1P1P/1C2C1N2/9/RNBAKAB1R w');
  const first = identifyPieces(start, null);
  const next = identifyPieces(later, first);
  assertCovers(next, later);
  for (const p of next) {
    const was = first.find((q) => q.col === p.col && q.row === p.row);
    if (was && was.piece.type === p.piece.type && was.piece.side === p.piece.side) assert.equal(p.id, was.id);
  }
  // Both black knights moved: each took the id of the nearer one.
  assert.equal(at(next, 2, 7), at(first, 1, 9));
  assert.equal(at(next, 6, 7), at(first, 7, 9));
  // An empty board and back: nothing is drawn twice.
  assert.deepEqual(identifyPieces(board('9/9/9/9/9/9/9/9/9/9 w'), next), []);
  assertCovers(identifyPieces(start, []), start);
});

test('the same board again keeps the same ids in the same order', () => {
  const first = identifyPieces(board(START), null);
  assert.deepEqual(identifyPieces(board(START), first), first);
});
