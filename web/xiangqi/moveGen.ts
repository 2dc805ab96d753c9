// The move generator behind `legalMovesFor`, `hasLegalMove` and `isInCheck`.
//
// A position is loaded into a 90-cell byte array (index row * 9 + col) and moves
// come from tables built once: rays for chariots and cannons, target/leg pairs
// for horses, target/eye pairs for elephants, palace steps, pawn steps, and the
// same tables reversed for attacks on a square. Targets of each piece come out
// in ascending square order, so the result matches a row-major scan of every
// (piece, square) pair. Legality is tested by making the move on the array,
// testing the facing kings and the mover's king, and unmaking it; a single
// move is tested the same way by `fastMoveAllowed`.
//
// Only boards with exactly one king per side and nothing but real pieces are
// loaded; `loadPosition` returns null for anything else and the caller falls
// back to the one-move-at-a-time rules.
import type { Board, Side, Square } from './board';

const CHARIOT = 1;
const HORSE = 2;
const ELEPHANT = 3;
const ADVISOR = 4;
const KING = 5;
const CANNON = 6;
const PAWN = 7;
const BLACK = 8;

function typeCode(type: unknown): number {
  switch (type) {
    case 'X':
      return CHARIOT;
    case 'M':
      return HORSE;
    case 'T':
      return ELEPHANT;
    case 'S':
      return ADVISOR;
    case 'Tg':
      return KING;
    case 'P':
      return CANNON;
    case 'C':
      return PAWN;
    default:
      return 0;
  }
}

const col = (sq: number) => sq % 9;
const row = (sq: number) => (sq / 9) | 0;
const inside = (c: number, r: number) => c >= 0 && c < 9 && r >= 0 && r < 10;
const at = (c: number, r: number) => r * 9 + c;

function palace(c: number, r: number, black: boolean): boolean {
  return c >= 3 && c <= 5 && (black ? r >= 7 && r <= 9 : r >= 0 && r <= 2);
}

export const SQUARES: readonly Square[] = Array.from({ length: 90 }, (_, i) =>
  Object.freeze({ col: col(i), row: row(i) }),
);

// RAYS[sq * 4 + dir]: squares outward in the direction down (row − 1), left,
// right, up. Down and left run through decreasing indexes, so the generator
// emits them reversed.
const RAYS: Int8Array[] = [];
// Pairs [target, blocker] flattened, targets ascending.
const HORSE_TO: Int8Array[] = [];
// Indexed [black ? 1 : 0][sq].
const ELEPHANT_TO: Int8Array[][] = [[], []];
const ADVISOR_TO: Int8Array[][] = [[], []];
const KING_TO: Int8Array[][] = [[], []];
const PAWN_TO: Int8Array[][] = [[], []];
// Reversed: who could move onto sq (pairs [from, blocker] for horse and elephant).
const HORSE_FROM: Int8Array[] = [];
const ELEPHANT_FROM: Int8Array[][] = [[], []];
const ADVISOR_FROM: Int8Array[][] = [[], []];
const KING_FROM: Int8Array[][] = [[], []];
const PAWN_FROM: Int8Array[][] = [[], []];
// Moves are handed out as shared frozen values, one per (from, to) pair, so
// that a scan allocates nothing but its result list.
const MOVES: ({ from: Square; to: Square } | undefined)[] = new Array(90 * 90);

function moveValue(from: number, to: number): { from: Square; to: Square } {
  const key = from * 90 + to;
  return (MOVES[key] ??= Object.freeze({ from: SQUARES[from], to: SQUARES[to] }));
}

function sortedPairs(pairs: [number, number][]): Int8Array {
  pairs.sort((a, b) => a[0] - b[0]);
  return Int8Array.from(pairs.flat());
}

function sortedList(list: number[]): Int8Array {
  return Int8Array.from(list.sort((a, b) => a - b));
}

// Built on the first position loaded rather than when the module loads: the
// page's first screen imports the rules (through the stores it restores) long
// before it judges a move. Every scan takes a Position, and every Position
// comes from loadPosition, so that is the one place to build them.
let tablesBuilt = false;

function buildTables(): void {
  tablesBuilt = true;
  const horseFrom: [number, number][][] = Array.from({ length: 90 }, () => []);
  const elephantFrom = [0, 1].map(() => Array.from({ length: 90 }, (): [number, number][] => []));
  const advisorFrom = [0, 1].map(() => Array.from({ length: 90 }, (): number[] => []));
  const kingFrom = [0, 1].map(() => Array.from({ length: 90 }, (): number[] => []));
  const pawnFrom = [0, 1].map(() => Array.from({ length: 90 }, (): number[] => []));

  for (let sq = 0; sq < 90; sq++) {
    const c = col(sq);
    const r = row(sq);
    for (const [dc, dr] of [
      [0, -1],
      [-1, 0],
      [1, 0],
      [0, 1],
    ]) {
      const ray: number[] = [];
      for (let cc = c + dc, rr = r + dr; inside(cc, rr); cc += dc, rr += dr) ray.push(at(cc, rr));
      RAYS.push(Int8Array.from(ray));
    }

    const horse: [number, number][] = [];
    for (const [dc, dr] of [
      [1, 2],
      [-1, 2],
      [1, -2],
      [-1, -2],
      [2, 1],
      [-2, 1],
      [2, -1],
      [-2, -1],
    ]) {
      if (!inside(c + dc, r + dr)) continue;
      const leg = Math.abs(dc) === 1 ? at(c, r + Math.sign(dr)) : at(c + Math.sign(dc), r);
      horse.push([at(c + dc, r + dr), leg]);
      horseFrom[at(c + dc, r + dr)].push([sq, leg]);
    }
    HORSE_TO.push(sortedPairs(horse));

    for (const b of [0, 1]) {
      const black = b === 1;
      const ownHalf = (rr: number) => (black ? rr >= 5 : rr <= 4);
      const elephant: [number, number][] = [];
      if (ownHalf(r)) {
        for (const [dc, dr] of [
          [2, 2],
          [-2, 2],
          [2, -2],
          [-2, -2],
        ]) {
          if (!inside(c + dc, r + dr) || !ownHalf(r + dr)) continue;
          const to = at(c + dc, r + dr);
          const eye = at(c + dc / 2, r + dr / 2);
          elephant.push([to, eye]);
          elephantFrom[b][to].push([sq, eye]);
        }
      }
      ELEPHANT_TO[b].push(sortedPairs(elephant));

      const advisor: number[] = [];
      const king: number[] = [];
      if (palace(c, r, black)) {
        for (const [dc, dr] of [
          [1, 1],
          [-1, 1],
          [1, -1],
          [-1, -1],
        ]) {
          if (palace(c + dc, r + dr, black)) advisor.push(at(c + dc, r + dr));
        }
        for (const [dc, dr] of [
          [1, 0],
          [-1, 0],
          [0, 1],
          [0, -1],
        ]) {
          if (palace(c + dc, r + dr, black)) king.push(at(c + dc, r + dr));
        }
      }
      ADVISOR_TO[b].push(sortedList(advisor));
      KING_TO[b].push(sortedList(king));
      for (const to of advisor) advisorFrom[b][to].push(sq);
      for (const to of king) kingFrom[b][to].push(sq);

      const pawn: number[] = [];
      const fwd = black ? -1 : 1;
      if (inside(c, r + fwd)) pawn.push(at(c, r + fwd));
      if (black ? r <= 4 : r >= 5) {
        if (c > 0) pawn.push(at(c - 1, r));
        if (c < 8) pawn.push(at(c + 1, r));
      }
      PAWN_TO[b].push(sortedList(pawn));
      for (const to of pawn) pawnFrom[b][to].push(sq);
    }
  }
  for (let sq = 0; sq < 90; sq++) {
    HORSE_FROM.push(Int8Array.from(horseFrom[sq].flat()));
    for (const b of [0, 1]) {
      ELEPHANT_FROM[b].push(Int8Array.from(elephantFrom[b][sq].flat()));
      ADVISOR_FROM[b].push(Int8Array.from(advisorFrom[b][sq]));
      KING_FROM[b].push(Int8Array.from(kingFrom[b][sq]));
      PAWN_FROM[b].push(Int8Array.from(pawnFrom[b][sq]));
    }
  }
}

export interface Position {
  cells: Int8Array;
  redKing: number;
  blackKing: number;
}

// One scratch position: the core runs on one thread and no scan calls back into
// another while it runs, so a board is loaded into the same array every time.
const scratch: Position = { cells: new Int8Array(90), redKing: -1, blackKing: -1 };

/**
 * Loads the board into the scratch position. A row that is not an array reads
 * as empty; with `arrayRowsOnly`, a row that is neither an array nor missing
 * (a string, an object) refuses the board instead, for the one-move rules that
 * read such a row cell by cell.
 */
export function loadPosition(board: Board, arrayRowsOnly = false): Position | null {
  if (!tablesBuilt) buildTables();
  const cells = scratch.cells;
  let redKing = -1;
  let blackKing = -1;
  let i = 0;
  for (let r = 0; r < 10; r++) {
    const line = board[r];
    if (!Array.isArray(line)) {
      if (arrayRowsOnly && line != null) return null;
      cells.fill(0, i, i + 9);
      i += 9;
      continue;
    }
    for (let c = 0; c < 9; c++, i++) {
      const p = line[c];
      if (p == null) {
        cells[i] = 0;
        continue;
      }
      const t = typeCode(p.type);
      if (t === 0) return null;
      let code: number;
      if (p.side === 'red') code = t;
      else if (p.side === 'black') code = t | BLACK;
      else return null;
      if (t === KING) {
        if (code === KING) {
          if (redKing >= 0) return null;
          redKing = i;
        } else {
          if (blackKing >= 0) return null;
          blackKing = i;
        }
      }
      cells[i] = code;
    }
  }
  if (redKing < 0 || blackKing < 0) return null;
  scratch.redKing = redKing;
  scratch.blackKing = blackKing;
  return scratch;
}

/** Is sq attacked by a piece of the side whose colour bit is `enemy` (0 or 8)? */
function attacked(cells: Int8Array, sq: number, enemy: number): boolean {
  const chariot = enemy | CHARIOT;
  const cannon = enemy | CANNON;
  const base = sq * 4;
  for (let d = 0; d < 4; d++) {
    const ray = RAYS[base + d];
    const n = ray.length;
    let i = 0;
    while (i < n && cells[ray[i]] === 0) i++;
    if (i === n) continue;
    if (cells[ray[i]] === chariot) return true;
    i++;
    while (i < n && cells[ray[i]] === 0) i++;
    if (i < n && cells[ray[i]] === cannon) return true;
  }
  const horse = enemy | HORSE;
  const hf = HORSE_FROM[sq];
  for (let i = 0; i < hf.length; i += 2) {
    if (cells[hf[i]] === horse && cells[hf[i + 1]] === 0) return true;
  }
  const b = enemy ? 1 : 0;
  const pawn = enemy | PAWN;
  const pf = PAWN_FROM[b][sq];
  for (let i = 0; i < pf.length; i++) if (cells[pf[i]] === pawn) return true;
  const elephant = enemy | ELEPHANT;
  const ef = ELEPHANT_FROM[b][sq];
  for (let i = 0; i < ef.length; i += 2) {
    if (cells[ef[i]] === elephant && cells[ef[i + 1]] === 0) return true;
  }
  const advisor = enemy | ADVISOR;
  const af = ADVISOR_FROM[b][sq];
  for (let i = 0; i < af.length; i++) if (cells[af[i]] === advisor) return true;
  const king = enemy | KING;
  const kf = KING_FROM[b][sq];
  for (let i = 0; i < kf.length; i++) if (cells[kf[i]] === king) return true;
  return false;
}

export function fastInCheck(pos: Position, side: Side): boolean {
  return side === 'red' ? attacked(pos.cells, pos.redKing, BLACK) : attacked(pos.cells, pos.blackKing, 0);
}

const targets = new Int8Array(32);
const rayBuf = new Int8Array(10);

function pushRay(cells: Int8Array, ray: Int8Array, own: number, cannon: boolean, reversed: boolean, n: number): number {
  let k = 0;
  let i = 0;
  const len = ray.length;
  if (cannon) {
    while (i < len && cells[ray[i]] === 0) rayBuf[k++] = ray[i++];
    i++;
    while (i < len && cells[ray[i]] === 0) i++;
    if (i < len && (cells[ray[i]] & BLACK) !== own) rayBuf[k++] = ray[i];
  } else {
    while (i < len && cells[ray[i]] === 0) rayBuf[k++] = ray[i++];
    if (i < len && (cells[ray[i]] & BLACK) !== own) rayBuf[k++] = ray[i];
  }
  if (reversed) for (let j = k - 1; j >= 0; j--) targets[n++] = rayBuf[j];
  else for (let j = 0; j < k; j++) targets[n++] = rayBuf[j];
  return n;
}

/** Fills `targets` with the squares the piece on sq may move to by its movement rule, ascending. */
function pieceTargets(cells: Int8Array, sq: number, code: number): number {
  const own = code & BLACK;
  const b = own ? 1 : 0;
  let n = 0;
  let list: Int8Array;
  switch (code & 7) {
    case CHARIOT:
    case CANNON: {
      const cannon = (code & 7) === CANNON;
      const base = sq * 4;
      n = pushRay(cells, RAYS[base], own, cannon, true, n);
      n = pushRay(cells, RAYS[base + 1], own, cannon, true, n);
      n = pushRay(cells, RAYS[base + 2], own, cannon, false, n);
      n = pushRay(cells, RAYS[base + 3], own, cannon, false, n);
      return n;
    }
    case HORSE:
    case ELEPHANT:
      // Pairs of target and the leg or eye that must be empty.
      list = (code & 7) === HORSE ? HORSE_TO[sq] : ELEPHANT_TO[b][sq];
      for (let i = 0; i < list.length; i += 2) {
        const v = cells[list[i]];
        if (cells[list[i + 1]] === 0 && (v === 0 || (v & BLACK) !== own)) targets[n++] = list[i];
      }
      return n;
    case ADVISOR:
      list = ADVISOR_TO[b][sq];
      break;
    case KING:
      list = KING_TO[b][sq];
      break;
    default:
      list = PAWN_TO[b][sq];
  }
  for (let i = 0; i < list.length; i++) {
    const v = cells[list[i]];
    if (v === 0 || (v & BLACK) !== own) targets[n++] = list[i];
  }
  return n;
}

// DANGER[sq] === dangerStamp marks the squares where a move of the king's own
// side may open or close an attack on its king: rays from the king that hold
// an enemy chariot or cannon (a move there may unblock one or become a
// cannon's screen), and the legs and eyes of enemy horses and elephants that
// aim at the king. A move touching no such square cannot expose the king.
const DANGER = new Int32Array(90);
let dangerStamp = 0;

function markDanger(cells: Int8Array, k: number, enemy: number): void {
  dangerStamp++;
  const chariot = enemy | CHARIOT;
  const cannon = enemy | CANNON;
  for (let d = 0; d < 4; d++) {
    const ray = RAYS[k * 4 + d];
    let last = -1;
    for (let i = 0; i < ray.length; i++) {
      const v = cells[ray[i]];
      if (v === chariot || v === cannon) last = i;
    }
    for (let i = 0; i <= last; i++) DANGER[ray[i]] = dangerStamp;
  }
  const horse = enemy | HORSE;
  const hf = HORSE_FROM[k];
  for (let i = 0; i < hf.length; i += 2) if (cells[hf[i]] === horse) DANGER[hf[i + 1]] = dangerStamp;
  const elephant = enemy | ELEPHANT;
  const ef = ELEPHANT_FROM[enemy ? 1 : 0][k];
  for (let i = 0; i < ef.length; i += 2) if (cells[ef[i]] === elephant) DANGER[ef[i + 1]] = dangerStamp;
}

/** Facing kings: both kings on one file with nothing between. */
function kingsFace(cells: Int8Array, k: number, enemyKing: number): boolean {
  if (k % 9 !== enemyKing % 9) return false;
  const step = enemyKing > k ? 9 : -9;
  let s = k + step;
  while (s !== enemyKing && cells[s] === 0) s += step;
  return s === enemyKing;
}

/**
 * Appends the legal moves in order to `out`; with no list, stops at the first
 * legal move. Returns the number found.
 */
function collectLegalMoves(pos: Position, side: Side, out: { from: Square; to: Square }[] | null): number {
  const cells = pos.cells;
  const own = side === 'red' ? 0 : BLACK;
  const enemy = own ^ BLACK;
  const kingSq = own ? pos.blackKing : pos.redKing;
  const enemyKing = own ? pos.redKing : pos.blackKing;
  const enemyKingCode = enemy | KING;
  const inCheck = attacked(cells, kingSq, enemy);
  markDanger(cells, kingSq, enemy);
  const stamp = dangerStamp;
  let found = 0;
  for (let from = 0; from < 90; from++) {
    const code = cells[from];
    if (code === 0 || (code & BLACK) !== own) continue;
    const n = pieceTargets(cells, from, code);
    if (n === 0) continue;
    const isKing = (code & 7) === KING;
    const fromNear = inCheck || isKing || DANGER[from] === stamp;
    for (let i = 0; i < n; i++) {
      const to = targets[i];
      const captured = cells[to];
      cells[to] = code;
      cells[from] = 0;
      const k = isKing ? to : kingSq;
      let ok = captured === enemyKingCode || !kingsFace(cells, k, enemyKing);
      if (ok && (fromNear || DANGER[to] === stamp)) ok = !attacked(cells, k, enemy);
      cells[from] = code;
      cells[to] = captured;
      if (ok) {
        found++;
        if (out === null) return found;
        out.push(moveValue(from, to));
      }
    }
  }
  return found;
}

export function fastLegalMoves(pos: Position, side: Side): { from: Square; to: Square }[] {
  const moves: { from: Square; to: Square }[] = [];
  collectLegalMoves(pos, side, moves);
  return moves;
}

export function fastHasLegalMove(pos: Position, side: Side): boolean {
  return collectLegalMoves(pos, side, null) > 0;
}

/**
 * Does the move from → to (square indexes) pass the movement rule of the piece
 * on from and the facing-kings rule, and, with `play`, leave the mover's king
 * unattacked? The caller has made sure from holds a piece and from ≠ to.
 */
export function fastMoveAllowed(pos: Position, from: number, to: number, play: boolean): boolean {
  const cells = pos.cells;
  const code = cells[from];
  const n = pieceTargets(cells, from, code);
  let i = 0;
  while (i < n && targets[i] !== to) i++;
  if (i === n) return false;
  const own = code & BLACK;
  const enemy = own ^ BLACK;
  const enemyKing = own ? pos.redKing : pos.blackKing;
  const k = (code & 7) === KING ? to : own ? pos.blackKing : pos.redKing;
  const captured = cells[to];
  cells[to] = code;
  cells[from] = 0;
  let ok = captured === (enemy | KING) || !kingsFace(cells, k, enemyKing);
  if (ok && play) ok = !attacked(cells, k, enemy);
  cells[from] = code;
  cells[to] = captured;
  return ok;
}

/** Is there a piece of side on sq? */
export function fastOwnPiece(pos: Position, sq: number, side: Side): boolean {
  const code = pos.cells[sq];
  if (code === 0) return false;
  return side === 'red' ? (code & BLACK) === 0 : side === 'black' && (code & BLACK) !== 0;
}

/**
 * Makes the move on the cells. False when it took a king: the cells then no
 * longer hold one king per side and must be loaded afresh.
 */
export function fastMakeMove(pos: Position, from: number, to: number): boolean {
  const cells = pos.cells;
  const code = cells[from];
  const captured = cells[to];
  cells[to] = code;
  cells[from] = 0;
  if (code === KING) pos.redKing = to;
  else if (code === (BLACK | KING)) pos.blackKing = to;
  return (captured & 7) !== KING;
}

/** Takes back a move made with `fastMakeMove`, putting `captured` (a cell code, 0 for none) back on to. */
export function fastUnmakeMove(pos: Position, from: number, to: number, captured: number): void {
  const cells = pos.cells;
  const code = cells[to];
  cells[from] = code;
  cells[to] = captured;
  if (code === KING) pos.redKing = from;
  else if (code === (BLACK | KING)) pos.blackKing = from;
  if (captured === KING) pos.redKing = to;
  else if (captured === (BLACK | KING)) pos.blackKing = to;
}

export function copyPosition(into: Position, from: Position): void {
  into.cells.set(from.cells);
  into.redKing = from.redKing;
  into.blackKing = from.blackKing;
}
