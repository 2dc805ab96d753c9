// The move generator behind `legalMovesFor`, `hasLegalMove`, `isInCheck` and
// `BoardPosition`.
//
// A position is a padded byte array: 10 rows of 9 squares inside a frame of
// off-board cells two deep, 11 cells to a row (index (row + 2) * 11 + col + 2),
// so every step, ray, horse jump and elephant jump lands on a real cell and
// stops at an off-board one without a bounds test. Ascending padded indexes
// are row-major order, so the generator's pieces in index order, each with its
// targets ascending, match a row-major scan of every (piece, square) pair.
//
// Legality: per position the generator marks the squares where a move of the
// side to move could open or close a line onto its king (rays from the king up
// to an enemy chariot or cannon, the legs and eyes of enemy horses and
// elephants aiming at it, the one piece between kings on one file). A move
// that touches none of them, by a piece other than the king, while not in
// check and with the kings not already facing, is legal as it stands; any
// other move is made on the array, the kings and the mover's king tested, and
// taken back.
//
// Only boards with exactly one king per side and nothing but real pieces are
// loaded (`loadPosition`, positionSync.ts); it returns null for anything else
// and the caller falls back to the one-move-at-a-time rules. Everything here
// works on typed arrays and small integers, allocating nothing per move, so
// the functions stay optimised from the first positions a screen asks about.
import type { Side, Square } from './board';

const CHARIOT = 1;
const HORSE = 2;
const ELEPHANT = 3;
const ADVISOR = 4;
const KING = 5;
const CANNON = 6;
const PAWN = 7;
const TYPE = 7;
// Side tags: a cell holds type | tag. Off-board cells hold OFF, which is
// neither empty nor a piece of either side.
const BLACK = 8;
const RED = 16;
const OFF = 32;

const W = 11;
const CELL_COUNT = 14 * W + 2;
const DOWN = -W;
const UP = W;

// Square flags of the padded board; off-board cells have none.
const RED_HALF = 1;
const BLACK_HALF = 2;
const RED_PALACE = 4;
const BLACK_PALACE = 8;

/** Padded index of each square index (row * 9 + col). */
export const PAD = new Uint8Array(90);
/** Square index of each padded index, -1 off the board. */
const UNPAD = new Int8Array(CELL_COUNT).fill(-1);
const ZONE = new Uint8Array(CELL_COUNT);
/** Row of each padded index (off-board rows included), to tell squares on one rank. */
const ROW = new Uint8Array(CELL_COUNT);
/** A fresh position's cells: empty squares inside the off-board frame. */
const EMPTY_CELLS = new Int8Array(CELL_COUNT).fill(OFF);

for (let p = 0; p < CELL_COUNT; p++) ROW[p] = (p / W) | 0;
for (let sq = 0; sq < 90; sq++) {
  const c = sq % 9;
  const r = (sq / 9) | 0;
  const p = (r + 2) * W + c + 2;
  PAD[sq] = p;
  UNPAD[p] = sq;
  EMPTY_CELLS[p] = 0;
  const inPalaceCols = c >= 3 && c <= 5;
  ZONE[p] =
    (r <= 4 ? RED_HALF : BLACK_HALF) |
    (inPalaceCols && r <= 2 ? RED_PALACE : 0) |
    (inPalaceCols && r >= 7 ? BLACK_PALACE : 0);
}

// Horse jumps, ascending, each with its leg (the square next to the horse
// toward the long side of the L).
const HORSE_JUMP = Int8Array.of(-2 * W - 1, -2 * W + 1, -W - 2, -W + 2, W - 2, W + 2, 2 * W - 1, 2 * W + 1);
const HORSE_LEG = Int8Array.of(-W, -W, -1, 1, -1, 1, W, W);
// Elephant jumps ascending, their eyes; advisor and king steps ascending.
const ELEPHANT_JUMP = Int8Array.of(-2 * W - 2, -2 * W + 2, 2 * W - 2, 2 * W + 2);
const DIAGONAL = Int8Array.of(-W - 1, -W + 1, W - 1, W + 1);
const ORTHOGONAL = Int8Array.of(-W, -1, 1, W);

export const SQUARES: readonly Square[] = Array.from({ length: 90 }, (_, i) =>
  Object.freeze({ col: i % 9, row: (i / 9) | 0 }),
);

// Moves are handed out as shared frozen values, one per (from, to) pair, so
// that a scan allocates nothing but its result list.
const MOVES: ({ from: Square; to: Square } | undefined)[] = new Array(90 * 90).fill(undefined);

function moveValue(from: number, to: number): { from: Square; to: Square } {
  const key = from * 90 + to;
  let move = MOVES[key];
  if (move === undefined) {
    move = Object.freeze({ from: SQUARES[from], to: SQUARES[to] });
    MOVES[key] = move;
  }
  return move;
}

export class Position {
  readonly cells: Int8Array = EMPTY_CELLS.slice();
  /** Padded indexes of the kings, -1 while a side has none. */
  redKing = -1;
  blackKing = -1;
}

export function copyPosition(into: Position, from: Position): void {
  into.cells.set(from.cells);
  into.redKing = from.redKing;
  into.blackKing = from.blackKing;
}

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

/** The cell code of a board cell's value: 0 for anything that is not a real piece. */
export function pieceCode(value: { type?: unknown; side?: unknown }): number {
  const t = typeCode(value.type);
  if (t === 0) return 0;
  if (value.side === 'red') return t | RED;
  if (value.side === 'black') return t | BLACK;
  return 0;
}

const sideTag = (side: Side): number => (side === 'red' ? RED : BLACK);

export const RED_KING = RED | KING;
export const BLACK_KING = BLACK | KING;

/** Does a chariot (or, past one screen, a cannon) on the ray from sq in direction d hit sq? */
function rayHits(cells: Int8Array, sq: number, d: number, chariot: number, cannon: number): boolean {
  let t = sq + d;
  while (cells[t] === 0) t += d;
  const v = cells[t];
  if (v === chariot) return true;
  if (v === OFF) return false;
  t += d;
  while (cells[t] === 0) t += d;
  return cells[t] === cannon;
}

/** Could a piece of the side tagged `enemy` move onto sq by its movement rule? */
function attacked(cells: Int8Array, sq: number, enemy: number): boolean {
  const chariot = enemy | CHARIOT;
  const cannon = enemy | CANNON;
  return (
    rayHits(cells, sq, DOWN, chariot, cannon) ||
    rayHits(cells, sq, -1, chariot, cannon) ||
    rayHits(cells, sq, 1, chariot, cannon) ||
    rayHits(cells, sq, UP, chariot, cannon) ||
    attackedNear(cells, sq, enemy)
  );
}

/** `attacked`, by the pieces that do not move along lines. */
function attackedNear(cells: Int8Array, sq: number, enemy: number): boolean {
  const horse = enemy | HORSE;
  for (let i = 0; i < 8; i++) {
    const h = sq - HORSE_JUMP[i];
    if (cells[h] === horse && cells[h + HORSE_LEG[i]] === 0) return true;
  }
  const red = enemy === RED;
  const pawn = enemy | PAWN;
  if (cells[red ? sq - W : sq + W] === pawn) return true;
  const crossed = red ? BLACK_HALF : RED_HALF;
  if ((ZONE[sq] & crossed) !== 0 && (cells[sq - 1] === pawn || cells[sq + 1] === pawn)) return true;
  const zone = ZONE[sq];
  const half = red ? RED_HALF : BLACK_HALF;
  if ((zone & half) !== 0) {
    const elephant = enemy | ELEPHANT;
    for (let i = 0; i < 4; i++) {
      const e = sq - ELEPHANT_JUMP[i];
      if (cells[e] === elephant && (ZONE[e] & half) !== 0 && cells[sq - DIAGONAL[i]] === 0) return true;
    }
  }
  const palace = red ? RED_PALACE : BLACK_PALACE;
  if ((zone & palace) !== 0) {
    const advisor = enemy | ADVISOR;
    const king = enemy | KING;
    for (let i = 0; i < 4; i++) {
      const a = sq - DIAGONAL[i];
      if (cells[a] === advisor && (ZONE[a] & palace) !== 0) return true;
      const k = sq - ORTHOGONAL[i];
      if (cells[k] === king && (ZONE[k] & palace) !== 0) return true;
    }
  }
  return false;
}

export function fastInCheck(pos: Position, side: Side): boolean {
  return side === 'red' ? attacked(pos.cells, pos.redKing, BLACK) : attacked(pos.cells, pos.blackKing, RED);
}

// Targets of one piece, written by pieceTargets. Large enough for a board of
// chariots, which the setup screen can make.
const TARGETS = new Uint8Array(32);

/**
 * What a chariot or cannon moving along d may take, given the first cell it
 * meets that is not empty: for a chariot, that cell; for a cannon, the next
 * piece past that screen. -1 when it is not an enemy piece.
 */
function captureAlong(cells: Int8Array, first: number, d: number, enemy: number, cannon: boolean): number {
  let t = first;
  if (cannon) {
    if (cells[t] === OFF) return -1;
    t += d;
    while (cells[t] === 0) t += d;
  }
  return (cells[t] & enemy) !== 0 ? t : -1;
}

/** Writes the targets along a ray that runs toward lower indexes, ascending. */
function rayDown(cells: Int8Array, from: number, d: number, enemy: number, cannon: boolean, n: number): number {
  let end = from + d;
  while (cells[end] === 0) end += d;
  const capture = captureAlong(cells, end, d, enemy, cannon);
  if (capture >= 0) TARGETS[n++] = capture;
  for (let s = end - d; s !== from; s -= d) TARGETS[n++] = s;
  return n;
}

/** Writes the targets along a ray that runs toward higher indexes, ascending. */
function rayUp(cells: Int8Array, from: number, d: number, enemy: number, cannon: boolean, n: number): number {
  let end = from + d;
  while (cells[end] === 0) {
    TARGETS[n++] = end;
    end += d;
  }
  const capture = captureAlong(cells, end, d, enemy, cannon);
  if (capture >= 0) TARGETS[n++] = capture;
  return n;
}

/** The advisor's or king's steps from + list[i], both squares inside its palace. */
function palaceSteps(cells: Int8Array, from: number, list: Int8Array, palace: number, enemy: number): number {
  if ((ZONE[from] & palace) === 0) return 0;
  let n = 0;
  for (let i = 0; i < 4; i++) {
    const t = from + list[i];
    const v = cells[t];
    if ((v === 0 || (v & enemy) !== 0) && (ZONE[t] & palace) !== 0) TARGETS[n++] = t;
  }
  return n;
}

/** Fills TARGETS with the squares the piece on from may move to by its movement rule, ascending. */
function pieceTargets(cells: Int8Array, from: number, code: number): number {
  const red = code >= RED;
  const enemy = red ? BLACK : RED;
  let n = 0;
  switch (code & TYPE) {
    case CHARIOT:
    case CANNON: {
      const cannon = (code & TYPE) === CANNON;
      n = rayDown(cells, from, DOWN, enemy, cannon, n);
      n = rayDown(cells, from, -1, enemy, cannon, n);
      n = rayUp(cells, from, 1, enemy, cannon, n);
      return rayUp(cells, from, UP, enemy, cannon, n);
    }
    case HORSE:
      for (let i = 0; i < 8; i++) {
        const t = from + HORSE_JUMP[i];
        const v = cells[t];
        if ((v === 0 || (v & enemy) !== 0) && cells[from + HORSE_LEG[i]] === 0) TARGETS[n++] = t;
      }
      return n;
    case ELEPHANT: {
      const half = red ? RED_HALF : BLACK_HALF;
      if ((ZONE[from] & half) === 0) return 0;
      for (let i = 0; i < 4; i++) {
        const t = from + ELEPHANT_JUMP[i];
        const v = cells[t];
        if ((v === 0 || (v & enemy) !== 0) && (ZONE[t] & half) !== 0 && cells[from + DIAGONAL[i]] === 0) {
          TARGETS[n++] = t;
        }
      }
      return n;
    }
    case ADVISOR:
      return palaceSteps(cells, from, DIAGONAL, red ? RED_PALACE : BLACK_PALACE, enemy);
    case KING:
      return palaceSteps(cells, from, ORTHOGONAL, red ? RED_PALACE : BLACK_PALACE, enemy);
    default: {
      // Pawn: sideways once across the river, then forward; ascending for both sides.
      const crossed = (ZONE[from] & (red ? BLACK_HALF : RED_HALF)) !== 0;
      let v: number;
      if (!red) {
        v = cells[from - W];
        if (v === 0 || (v & enemy) !== 0) TARGETS[n++] = from - W;
      }
      if (crossed) {
        v = cells[from - 1];
        if (v === 0 || (v & enemy) !== 0) TARGETS[n++] = from - 1;
        v = cells[from + 1];
        if (v === 0 || (v & enemy) !== 0) TARGETS[n++] = from + 1;
      }
      if (red) {
        v = cells[from + W];
        if (v === 0 || (v & enemy) !== 0) TARGETS[n++] = from + W;
      }
      return n;
    }
  }
}

// DANGER[p] === dangerStamp marks the squares where a move of the side to move
// may open or close an attack on its king or let the kings face each other;
// `marked` counts them.
const DANGER = new Int32Array(CELL_COUNT);
let dangerStamp = 0;
let marked = 0;

/**
 * Marks the ray from the king up to the last enemy chariot or cannon that one
 * move could bring to bear: a chariot among the first two pieces, a cannon
 * among the first three. True when the ray attacks the king already.
 */
function markRay(cells: Int8Array, k: number, d: number, chariot: number, cannon: number, stamp: number): boolean {
  let length = 0;
  let pieces = 0;
  let steps = 0;
  let check = false;
  for (let t = k + d; cells[t] !== OFF; t += d) {
    steps++;
    const v = cells[t];
    if (v === 0) continue;
    pieces++;
    if (v === chariot) {
      length = steps;
      if (pieces === 1) check = true;
    } else if (v === cannon) {
      length = steps;
      if (pieces === 2) check = true;
    }
    if (pieces === 3) break;
  }
  marked += length;
  for (let t = k + d; length > 0; length--, t += d) DANGER[t] = stamp;
  return check;
}

const CHECK = 1;
const FACING = 2;

/**
 * Marks the danger squares of the king on k under a new stamp and tells
 * whether the king is in check (CHECK) and whether the kings face already
 * (FACING).
 */
function markDanger(cells: Int8Array, k: number, enemyKing: number, enemy: number): number {
  const stamp = ++dangerStamp;
  marked = 0;
  const chariot = enemy | CHARIOT;
  const cannon = enemy | CANNON;
  let state = 0;
  if (markRay(cells, k, DOWN, chariot, cannon, stamp)) state = CHECK;
  if (markRay(cells, k, -1, chariot, cannon, stamp)) state = CHECK;
  if (markRay(cells, k, 1, chariot, cannon, stamp)) state = CHECK;
  if (markRay(cells, k, UP, chariot, cannon, stamp)) state = CHECK;
  const horse = enemy | HORSE;
  for (let i = 0; i < 8; i++) {
    const h = k - HORSE_JUMP[i];
    if (cells[h] === horse) {
      DANGER[h + HORSE_LEG[i]] = stamp;
      marked++;
    }
  }
  const elephant = enemy | ELEPHANT;
  for (let i = 0; i < 4; i++) {
    if (cells[k - ELEPHANT_JUMP[i]] === elephant) {
      DANGER[k - DIAGONAL[i]] = stamp;
      marked++;
    }
  }
  if (state === 0 && attackedNear(cells, k, enemy)) state = CHECK;
  // Kings on one file: with nothing between they face already; with one piece
  // between, moving it off would let them. Two or more cannot all go in one move.
  if ((enemyKing - k) % W === 0) {
    const step = enemyKing > k ? W : -W;
    let between = 0;
    for (let s = k + step; s !== enemyKing; s += step) if (cells[s] !== 0) between++;
    if (between === 0) state |= FACING;
    else if (between === 1) {
      for (let s = k + step; s !== enemyKing; s += step) DANGER[s] = stamp;
      marked++;
    }
  }
  return state;
}

/** Facing kings: both kings on one file with nothing between. */
function kingsFace(cells: Int8Array, k: number, enemyKing: number): boolean {
  if ((enemyKing - k) % W !== 0) return false;
  const step = enemyKing > k ? W : -W;
  let s = k + step;
  while (cells[s] === 0) s += step;
  return s === enemyKing;
}

/** The step from k toward sq when they share a file or a rank, else 0. */
function lineStep(k: number, sq: number): number {
  if ((sq - k) % W === 0) return sq > k ? W : -W;
  if (ROW[sq] === ROW[k]) return sq > k ? 1 : -1;
  return 0;
}

/**
 * Did the move from → to (made on the cells) by a piece other than the king,
 * whose king on k was not in check, open an attack on it? Only a line through
 * from or to can have changed, or a horse's leg or an elephant's eye on from.
 */
function opensLine(cells: Int8Array, k: number, from: number, to: number, enemy: number): boolean {
  const chariot = enemy | CHARIOT;
  const cannon = enemy | CANNON;
  const fromStep = lineStep(k, from);
  if (fromStep !== 0 && rayHits(cells, k, fromStep, chariot, cannon)) return true;
  const toStep = lineStep(k, to);
  if (toStep !== 0 && toStep !== fromStep && rayHits(cells, k, toStep, chariot, cannon)) return true;
  const diagonal = from - k;
  return (
    (diagonal === -W - 1 || diagonal === -W + 1 || diagonal === W - 1 || diagonal === W + 1) &&
    attackedNear(cells, k, enemy)
  );
}

/**
 * With the move made on the cells: the kings do not face (unless the move took
 * the enemy king) and the king on k is not attacked, tested in full (`full`:
 * a king move, or a king in check) or by the lines the move touches. The cells
 * are left as they were.
 */
function moveStands(
  cells: Int8Array,
  from: number,
  to: number,
  k: number,
  enemyKing: number,
  enemy: number,
  full: boolean,
): boolean {
  const code = cells[from];
  const captured = cells[to];
  cells[to] = code;
  cells[from] = 0;
  const ok =
    (captured === (enemy | KING) || !kingsFace(cells, k, enemyKing)) &&
    !(full ? attacked(cells, k, enemy) : opensLine(cells, k, from, to, enemy));
  cells[from] = code;
  cells[to] = captured;
  return ok;
}

const LIST = 0;
const COUNT = 1;
const FIRST = 2;

/**
 * Writes the legal moves of the side tagged `own` into out, in order, each as
 * from | to << 8 (padded indexes), and returns how many (LIST); or only counts
 * them (COUNT), or stops at the first (FIRST). `out` must hold every move the
 * position can have: a board of 90 pieces could have 90 × 17.
 */
function generate(pos: Position, own: number, out: Uint16Array, mode: number): number {
  const cells = pos.cells;
  const enemy = own === RED ? BLACK : RED;
  const kingSq = own === RED ? pos.redKing : pos.blackKing;
  const enemyKing = own === RED ? pos.blackKing : pos.redKing;
  const state = markDanger(cells, kingSq, enemyKing, enemy);
  const testAll = state !== 0;
  const inCheck = (state & CHECK) !== 0;
  const stamp = dangerStamp;
  const noDanger = marked === 0 && !testAll;
  let found = 0;
  for (let from = 2 * W + 2; from < 12 * W; from++) {
    const code = cells[from];
    if ((code & own) === 0) continue;
    const n = pieceTargets(cells, from, code);
    if (n === 0) continue;
    const isKing = (code & TYPE) === KING;
    if (mode !== LIST && noDanger && !isKing) {
      // Nothing can open a line to the king: every target stands.
      if (mode === FIRST) return 1;
      found += n;
      continue;
    }
    const checked = testAll || isKing || DANGER[from] === stamp;
    for (let i = 0; i < n; i++) {
      const to = TARGETS[i];
      if (
        (checked || DANGER[to] === stamp) &&
        !moveStands(cells, from, to, isKing ? to : kingSq, enemyKing, enemy, isKing || inCheck)
      ) {
        continue;
      }
      if (mode === FIRST) return 1;
      out[found++] = from | (to << 8);
    }
  }
  return found;
}

/** Room for every move of any position the generator models. */
export const MAX_MOVES = 90 * 17;

const scratchMoves = new Uint16Array(MAX_MOVES);

/** The legal moves as shared frozen {from, to} values, in the order of `legalMovesFor`. */
export function fastLegalMoves(pos: Position, side: Side): { from: Square; to: Square }[] {
  const n = generate(pos, sideTag(side), scratchMoves, LIST);
  const moves: { from: Square; to: Square }[] = new Array(n);
  for (let i = 0; i < n; i++) {
    const m = scratchMoves[i];
    moves[i] = moveValue(UNPAD[m & 255], UNPAD[m >> 8]);
  }
  return moves;
}

export function fastLegalMoveCount(pos: Position, side: Side): number {
  return generate(pos, sideTag(side), scratchMoves, COUNT);
}

export function fastHasLegalMove(pos: Position, side: Side): boolean {
  return generate(pos, sideTag(side), scratchMoves, FIRST) > 0;
}

/**
 * The legal moves into out (at least `MAX_MOVES` long) as coded moves for
 * `fastMakeCoded`; returns how many.
 */
export function fastGenerateCoded(pos: Position, side: Side, out: Uint16Array): number {
  return generate(pos, sideTag(side), out, LIST);
}

/** Makes a coded move and returns the cell code it took (0 for none), for `fastUnmakeCoded`. */
export function fastMakeCoded(pos: Position, move: number): number {
  return makeOnCells(pos, move & 255, move >> 8);
}

export function fastUnmakeCoded(pos: Position, move: number, captured: number): void {
  unmakeOnCells(pos, move & 255, move >> 8, captured);
}

function makeOnCells(pos: Position, from: number, to: number): number {
  const cells = pos.cells;
  const code = cells[from];
  const captured = cells[to];
  cells[to] = code;
  cells[from] = 0;
  if ((code & TYPE) === KING) {
    if (code === (RED | KING)) pos.redKing = to;
    else pos.blackKing = to;
  }
  if ((captured & TYPE) === KING) {
    if (captured === (RED | KING)) pos.redKing = -1;
    else pos.blackKing = -1;
  }
  return captured;
}

function unmakeOnCells(pos: Position, from: number, to: number, captured: number): void {
  const cells = pos.cells;
  const code = cells[to];
  cells[from] = code;
  cells[to] = captured;
  if ((code & TYPE) === KING) {
    if (code === (RED | KING)) pos.redKing = from;
    else pos.blackKing = from;
  }
  if ((captured & TYPE) === KING) {
    if (captured === (RED | KING)) pos.redKing = to;
    else pos.blackKing = to;
  }
}

/**
 * Does the move from → to (square indexes, row * 9 + col) pass the movement
 * rule of the piece on from and the facing-kings rule, and, with `play`, leave
 * the mover's king unattacked? The caller has made sure from holds a piece and
 * from ≠ to.
 */
export function fastMoveAllowed(pos: Position, from: number, to: number, play: boolean): boolean {
  const cells = pos.cells;
  const f = PAD[from];
  const t = PAD[to];
  const code = cells[f];
  const n = pieceTargets(cells, f, code);
  let i = 0;
  while (i < n && TARGETS[i] !== t) i++;
  if (i === n) return false;
  const red = code >= RED;
  const enemy = red ? BLACK : RED;
  const enemyKing = red ? pos.blackKing : pos.redKing;
  const k = (code & TYPE) === KING ? t : red ? pos.redKing : pos.blackKing;
  const captured = cells[t];
  cells[t] = code;
  cells[f] = 0;
  let ok = captured === (enemy | KING) || !kingsFace(cells, k, enemyKing);
  if (ok && play) ok = !attacked(cells, k, enemy);
  cells[f] = code;
  cells[t] = captured;
  return ok;
}

/** Is there a piece of side on sq (row * 9 + col)? */
export function fastOwnPiece(pos: Position, sq: number, side: Side): boolean {
  return (pos.cells[PAD[sq]] & sideTag(side)) !== 0;
}

/** The cell code on sq (row * 9 + col), 0 when empty: what `fastUnmakeMove` puts back. */
export function fastCellCode(pos: Position, sq: number): number {
  return pos.cells[PAD[sq]];
}

/**
 * Makes the move (square indexes) on the cells. False when it took a king:
 * the cells then no longer hold one king per side and must be loaded afresh.
 */
export function fastMakeMove(pos: Position, from: number, to: number): boolean {
  return (makeOnCells(pos, PAD[from], PAD[to]) & TYPE) !== KING;
}

/** Takes back a move made with `fastMakeMove`, putting `captured` (a cell code, 0 for none) back on to. */
export function fastUnmakeMove(pos: Position, from: number, to: number, captured: number): void {
  unmakeOnCells(pos, PAD[from], PAD[to], captured);
}
