// Puzzle generation: positions with a forced mate for the side to move, from
// random placements under the setup rules (mating patterns and endgames) or
// from positions of self-played games (middlegames), each confirmed by the
// engine: the mate is found again at a verification depth, the first move is
// the only one that wins, the main line is the engine's, and where the
// defender has several replies the engine rates equal the line forks into
// variants. Every line is replayed with the rules core and must end in mate.
import {
  boardFromFen,
  getSquare,
  otherSide,
  PIECES,
  type Board,
  type PieceType,
  type Side,
  type Square,
} from '../../web/xiangqi/board';
import type { Cuc } from '../../web/xiangqi/cuc';
import { boardToFen } from '../../web/xiangqi/fen';
import { isCheckmated, isInCheck, kingsFaceEachOther, legalMovesFor } from '../../web/xiangqi/moves';
import { legalSetupSquaresFor } from '../../web/xiangqi/setup';
import type { Engine, EngineLine, SearchResult } from './engine';
import { layOutLine, mainHalves, playUci, type Half, type LinePlan } from './lines';
import type { Rng } from './random';
import { attackTexts, defenceTexts, mateTexts, moveComment, toHant, type Texts } from './texts';

export type PuzzleKind = 'mate' | 'endgame' | 'middle';

export interface PieceSpec {
  /** Pieces always placed. */
  fixed: PieceType[];
  /** Extra pieces drawn from the pool, between min and max of them. */
  pool: PieceType[];
  min: number;
  max: number;
  /** Share of pool pieces placed in the opponent's half (the rest anywhere). */
  forward: number;
}

export interface BookPlan {
  key: string;
  kind: PuzzleKind;
  minN: number;
  maxN: number;
  /** Every winning move must give check. */
  allChecks?: boolean;
  /** How much slower another first move may mate and still leave the first unique; Infinity: no other move mates. */
  slack: number;
  /**
   * The longest mate a chapter asks for, where the chapters' lengths stop
   * growing: past it, random placements hold a mate with a unique first move
   * so rarely that a chapter takes days to fill.
   */
  chapterMaxN?: number;
  red?: PieceSpec;
  black?: PieceSpec;
}

/** Which puzzles each book holds. */
export const PUZZLE_BOOKS: BookPlan[] = [
  {
    key: 'sat-pha:lien-tuong-sat',
    kind: 'mate',
    minN: 2,
    maxN: 5,
    allChecks: true,
    slack: Number.POSITIVE_INFINITY,
    chapterMaxN: 4,
    red: { fixed: [], pool: ['X', 'X', 'M', 'M', 'P', 'P', 'C', 'C'], min: 2, max: 4, forward: 0.85 },
    black: { fixed: [], pool: ['S', 'S', 'T', 'T', 'X', 'M', 'P', 'C', 'C'], min: 2, max: 5, forward: 0.2 },
  },
  {
    key: 'sat-pha:qi-zi-gong-sha',
    kind: 'mate',
    minN: 3,
    maxN: 5,
    slack: Number.POSITIVE_INFINITY,
    red: { fixed: [], pool: ['X', 'M', 'M', 'P', 'P', 'C', 'C', 'C'], min: 2, max: 4, forward: 0.8 },
    black: { fixed: [], pool: ['S', 'S', 'T', 'T', 'X', 'X', 'M', 'P', 'C'], min: 3, max: 6, forward: 0.3 },
  },
  {
    key: 'sat-pha:sha-zhao-da-quan',
    kind: 'mate',
    minN: 2,
    maxN: 3,
    slack: Number.POSITIVE_INFINITY,
    red: { fixed: [], pool: ['X', 'X', 'M', 'M', 'P', 'P', 'C', 'C'], min: 2, max: 3, forward: 0.85 },
    black: { fixed: [], pool: ['S', 'S', 'T', 'T', 'X', 'M', 'P', 'C'], min: 2, max: 5, forward: 0.2 },
  },
  ...(
    [
      ['jian-yi-sheng-shi', ['X', 'M', 'P', 'C', 'C'], [1, 2]],
      ['jing-qiao-shi-yong-100', ['X', 'M', 'M', 'P', 'C', 'C'], [2, 3]],
      ['shi-yong-can-ju-1', ['X', 'M', 'P', 'C'], [1, 2]],
      ['shi-yong-can-ju-2', ['X', 'M', 'P', 'C', 'C', 'C'], [2, 3]],
      ['shi-yong-can-ju-3', ['X', 'X', 'M', 'P', 'C', 'C'], [2, 3]],
    ] as [string, PieceType[], [number, number]][]
  ).map(
    ([key, pool, n]): BookPlan => ({
      key,
      kind: 'endgame',
      minN: 3,
      maxN: 9,
      slack: 1,
      red: { fixed: [], pool: [...pool, 'S', 'T'], min: n[0], max: n[1] + 1, forward: 0.6 },
      black: { fixed: [], pool: ['S', 'S', 'T', 'T', 'C', 'M', 'P'], min: 0, max: 3, forward: 0 },
    }),
  ),
  // Composed positions of the classical collection: fuller boards on both sides, longer mates.
  {
    key: 'shi-qing-ya-qu',
    kind: 'mate',
    minN: 3,
    maxN: 7,
    slack: Number.POSITIVE_INFINITY,
    chapterMaxN: 5,
    red: { fixed: [], pool: ['X', 'X', 'M', 'M', 'P', 'P', 'C', 'C', 'C'], min: 3, max: 5, forward: 0.75 },
    black: { fixed: [], pool: ['S', 'S', 'T', 'T', 'X', 'X', 'M', 'P', 'C', 'C'], min: 3, max: 7, forward: 0.35 },
  },
  { key: 'wu-guan-jun-zhong-ju', kind: 'middle', minN: 2, maxN: 7, slack: Number.POSITIVE_INFINITY },
  {
    key: 'zhong-ju-miao-shou-300',
    kind: 'middle',
    minN: 2,
    maxN: 7,
    slack: Number.POSITIVE_INFINITY,
    chapterMaxN: 5,
  },
];

// ---------------------------------------------------------------------------
// Placements

function emptyBoard(): Board {
  return Array.from({ length: 10 }, () => Array.from({ length: 9 }, () => null));
}

function inOwnHalf(sq: Square, side: Side): boolean {
  return side === 'red' ? sq.row <= 4 : sq.row >= 5;
}

function place(board: Board, rng: Rng, side: Side, type: PieceType, forward: boolean): boolean {
  const piece = PIECES[side][type];
  let squares = legalSetupSquaresFor(piece).filter((s) => !getSquare(board, s.col, s.row));
  if (forward) {
    const far = squares.filter((s) => !inOwnHalf(s, side));
    if (far.length) squares = far;
  }
  if (!squares.length) return false;
  const sq = rng.pick(squares);
  board[sq.row]![sq.col] = piece;
  return true;
}

function draw(rng: Rng, spec: PieceSpec): PieceType[] {
  const n = rng.int(spec.min, spec.max);
  const pool = [...spec.pool];
  const out = [...spec.fixed];
  for (let i = 0; i < n && pool.length; i++) out.push(pool.splice(Math.floor(rng.next() * pool.length), 1)[0]!);
  return out;
}

/** A random legal position with `side` to move, or null when the draw gives none. */
export function randomPlacement(rng: Rng, plan: BookPlan, side: Side = 'red'): Board | null {
  const board = emptyBoard();
  const attacker = side;
  const defender = otherSide(side);
  place(board, rng, attacker, 'Tg', false);
  place(board, rng, defender, 'Tg', false);
  for (const type of draw(rng, plan.red!)) {
    if (!place(board, rng, attacker, type, type !== 'S' && type !== 'T' && rng.next() < plan.red!.forward)) return null;
  }
  for (const type of draw(rng, plan.black!)) {
    if (!place(board, rng, defender, type, rng.next() < plan.black!.forward)) return null;
  }
  if (kingsFaceEachOther(board)) return null;
  if (isInCheck(board, defender) || isInCheck(board, attacker)) return null;
  return board;
}

// ---------------------------------------------------------------------------
// Verification

export interface Verification {
  engine: string;
  depth: number;
  mateIn: number;
  firstMove: string;
  /** The best other first move as the engine saw it, or null when there is none. */
  second: { move: string; mate: number | null; cp: number | null } | null;
  /** Defender positions where several replies were rated equal. */
  forks: number;
}

export interface Puzzle {
  fen: string;
  side: Side;
  mateIn: number;
  plan: LinePlan;
  verification: Verification;
}

const MAX_VARIANTS = 3;
const MAX_NESTING = 2;

/** Depth of the search that confirms a mate in n and the uniqueness of its first move. */
export function verifyDepth(n: number): number {
  return Math.min(30, 2 * n + 10);
}

/** Depth of the searches along the line, where the mate is already known to be there. */
function lineDepth(n: number): number {
  return Math.min(24, 2 * n + 4);
}

class Dropped extends Error {}

function isUnique(second: EngineLine | undefined, n: number, slack: number): boolean {
  if (!second || second.mate === null || second.mate <= 0) return true;
  return second.mate > n + slack;
}

/**
 * A search along a line whose mate is known (`mate` for the side to move, as
 * the engine reports it), at the line's depth, and once more at the
 * verification depth when the answer disagrees: a search that stops short of
 * a long mate may see it longer, or not at all.
 */
async function lineSearch(engine: Engine, fen: string, mate: number, lines: number): Promise<SearchResult> {
  const n = Math.abs(mate);
  const r = await engine.search(fen, lineDepth(n), lines);
  if (r.lines[0]?.mate === mate || lineDepth(n) >= verifyDepth(n)) return r;
  return engine.search(fen, verifyDepth(n), lines);
}

/**
 * The winning line from `board` (`solver` to move, mate in `n`), forking where
 * the defender has several equal replies. Throws Dropped when the engine's
 * answers do not hold together (a mate that is not there at a later move).
 */
async function buildPlan(
  engine: Engine,
  board: Board,
  solver: Side,
  n: number,
  plan: BookPlan,
  nest: number,
): Promise<LinePlan> {
  const defender = otherSide(solver);
  const halves: Half[] = [];
  let b = board;
  let left = n;
  for (;;) {
    const r = await lineSearch(engine, boardToFen(b, solver), left, 1);
    const line = r.lines[0];
    if (!line || line.mate !== left || !r.bestmove) throw new Dropped(`no mate in ${left}`);
    const played = playUci(b, solver, r.bestmove);
    if (!played) throw new Dropped(`engine move ${r.bestmove} refused`);
    if (plan.allChecks && !played.half.check) throw new Dropped('a winning move without check');
    halves.push(played.half);
    b = played.after;
    if (left === 1) {
      if (!isCheckmated(b, defender)) throw new Dropped('the last move does not mate');
      return { halves, result: solver === 'red' ? 'red-wins' : 'black-wins' };
    }
    const legal = legalMovesFor(b, defender).length;
    const d = await lineSearch(engine, boardToFen(b, defender), -(left - 1), Math.min(legal, 64));
    const best = d.lines[0];
    if (!best || best.mate !== -(left - 1)) throw new Dropped(`defence escapes (${best?.mate ?? best?.cp})`);
    const equal = d.lines.filter((l) => l.mate === best.mate).map((l) => l.pv[0]!);
    if (equal.length > 1 && nest < MAX_NESTING) {
      const fork: LinePlan[] = [];
      for (const reply of equal.slice(0, MAX_VARIANTS)) {
        const after = playUci(b, defender, reply);
        if (!after) throw new Dropped(`engine reply ${reply} refused`);
        const rest = await buildPlan(engine, after.after, solver, left - 1, plan, nest + 1);
        fork.push({ ...rest, halves: [after.half, ...rest.halves] });
      }
      return { halves, fork };
    }
    const reply = playUci(b, defender, best.pv[0]!);
    if (!reply) throw new Dropped(`engine reply ${best.pv[0]} refused`);
    halves.push(reply.half);
    b = reply.after;
    left -= 1;
  }
}

/** How much longer than the wanted mate a placement's mate may be and still be followed down to it. */
export const WALK_MAX = 6;

/**
 * The same for a sparse endgame, where following a line is cheap next to the
 * deep search that measures a placement: a long mate is walked down rather
 * than thrown away with the search spent on it.
 */
export const ENDGAME_WALK_MAX = 9;

/**
 * Depth of the search that measures a placement's mate before it is followed:
 * deep enough to see mates well past `n` in a sparse endgame. A middlegame
 * without a forced mate takes minutes at that depth, so there the search sees
 * little past `n`.
 */
export function walkDepth(n: number, kind: PuzzleKind): number {
  return kind === 'middle' ? 2 * n + 2 : Math.min(26, 2 * n + 8);
}

export interface WalkOptions {
  /** The shortest mate still wanted; the walk goes on down the line to it. */
  lowest?: number;
  depth?: number;
  /** How much longer than `n` the placement's mate may be. */
  above?: number;
}

/**
 * Positions on the winning line of `board` (`solver` to move) whose mate is
 * from `n` down to `lowest` moves, longest first: the board itself when its
 * mate is in that range, then the positions reached as both sides play the
 * engine's best moves. Random endgame placements rarely hold a mate of one
 * given length, but longer mates are common, and every position down their
 * winning line is one real play reaches. Searches at different depths do not
 * always agree on a mate's length, so the walk goes by the length the search
 * from each position reports, as long as it shrinks at every step; a line
 * whose mate falls below `lowest`, or where the engine sees no mate, ends the
 * walk. The line is taken one step at
 * a time, as far as the caller asks: the deep search that measured the
 * placement is paid once for every candidate of the line.
 */
export async function* walkCandidates(
  engine: Engine,
  board: Board,
  solver: Side,
  n: number,
  { lowest = n, depth = walkDepth(n, 'endgame'), above = WALK_MAX }: WalkOptions = {},
): AsyncGenerator<Board, void, void> {
  const fen = boardToFen(board, solver);
  // The same cheap first look that throws out most placements in verifyPuzzle.
  const glance = (await engine.search(fen, 8, 1)).lines[0];
  if (!glance || (glance.mate === null && (glance.cp ?? 0) < 300) || (glance.mate !== null && glance.mate < lowest))
    return;
  let r = await engine.search(fen, depth, 1);
  let left = r.lines[0]?.mate ?? null;
  if (left === null || left < lowest || left > n + above) return;
  const defender = otherSide(solver);
  let b = board;
  for (;;) {
    if (left <= n) yield b;
    if (left <= lowest || !r.bestmove) return;
    const played = playUci(b, solver, r.bestmove);
    if (!played) return;
    const d = await engine.search(boardToFen(played.after, defender), lineDepth(left - 1), 1);
    const reply = d.lines[0];
    if (!reply?.pv[0] || reply.mate === null || reply.mate >= 0) return;
    const answered = playUci(played.after, defender, reply.pv[0]);
    if (!answered) return;
    b = answered.after;
    r = await engine.search(boardToFen(b, solver), lineDepth(-reply.mate), 1);
    const next = r.lines[0]?.mate ?? null;
    // A line whose mate does not get shorter may go round in circles.
    if (next === null || next < lowest || next >= left) return;
    left = next;
  }
}

/**
 * The first position of `board`'s winning line whose mate is exactly `n`
 * moves (see walkCandidates), or null when the engine sees no mate from `n`
 * to `n + WALK_MAX` or the line passes `n` by.
 */
export async function walkToMate(
  engine: Engine,
  board: Board,
  solver: Side,
  n: number,
  depth = walkDepth(n, 'endgame'),
): Promise<Board | null> {
  for await (const b of walkCandidates(engine, board, solver, n, { depth })) return b;
  return null;
}

/**
 * Whether a shallow look at a candidate leaves it worth the full checks. A
 * mate the look finds is a real one, so one shorter than the book asks for
 * rules the candidate out; where the look reaches past the whole mate
 * (`2n - 1` plies), a mere edge is rarely a mate of the book's length
 * (measured on mates in 3 by checks: a third of the placements show one, they
 * took half of the time and gave 1 of 15 puzzles); deeper mates still show as
 * a clear edge first. Where every winning move must check, a mate the look finds must
 * start with a check: another mating move leaves no unique first move either.
 */
export function passesGlance(glance: SearchResult, board: Board, side: Side, plan: BookPlan, depth: number): boolean {
  const g = glance.lines[0];
  if (!g) return false;
  if (g.mate !== null) {
    if (g.mate < plan.minN || g.mate > plan.maxN) return false;
  } else if ((g.cp ?? 0) < 300 || depth >= 2 * plan.maxN - 1) return false;
  if (plan.allChecks && g.mate !== null) {
    const first = glance.bestmove ? playUci(board, side, glance.bestmove) : null;
    if (!first?.half.check) return false;
  }
  return true;
}

function countForks(plan: LinePlan): number {
  return plan.fork?.length ? 1 + plan.fork.reduce((n, p) => n + countForks(p), 0) : 0;
}

/**
 * Checks a position as a puzzle: a mate within the book's range, found again
 * at the verification depth, with a unique first move. Null when it is not one.
 * `measured`: the position's mate was measured on the way to it (a walked
 * line), so the cheap first look is skipped and a screen that sees the mate
 * longer than the range, or not at all, leaves it to the verification search.
 */
export async function verifyPuzzle(
  engine: Engine,
  board: Board,
  side: Side,
  plan: BookPlan,
  screenDepth: number,
  measured = false,
): Promise<Puzzle | null> {
  const fen = boardToFen(board, side);
  if (!measured) {
    // Most candidates hold nothing: a shallow single-line look throws them out
    // cheaply. A short mate needs no deeper look than its own length.
    const glanceDepth = Math.min(screenDepth - 2, 8, 2 * plan.maxN + 2);
    const glance = await engine.search(fen, glanceDepth, 1);
    if (!passesGlance(glance, board, side, plan, glanceDepth)) return null;
  }
  const screen = await engine.search(fen, screenDepth, 2);
  const s = screen.lines[0];
  const inRange = !!s && s.mate !== null && s.mate >= plan.minN && s.mate <= plan.maxN;
  // A mate the search reports is one the side can force, so a shorter one
  // settles the matter; a longer one or none may only be past what the
  // shallow search sees. A candidate whose mate was measured on the way to it
  // is then left to the deeper search.
  const shorter = !!s && s.mate !== null && s.mate > 0 && s.mate < plan.minN;
  if (!inRange && (!measured || shorter)) return null;
  const screened = inRange ? s.mate! : plan.maxN;
  if (inRange && !isUnique(screen.lines[1], screened, plan.slack)) return null;
  const depth = verifyDepth(screened);
  const v = await engine.search(fen, depth, 2);
  const best = v.lines[0];
  if (!best || best.mate === null || best.mate < plan.minN || best.mate > plan.maxN || !v.bestmove) return null;
  const second = v.lines[1];
  if (!isUnique(second, best.mate, plan.slack)) return null;
  let built: LinePlan;
  try {
    built = await buildPlan(engine, board, side, best.mate, plan, 0);
  } catch (e) {
    if (e instanceof Dropped) return null;
    throw e;
  }
  if (built.halves[0]!.uci !== v.bestmove) return null;
  return {
    fen,
    side,
    mateIn: best.mate,
    plan: built,
    verification: {
      engine: engine.name,
      depth,
      mateIn: best.mate,
      firstMove: v.bestmove,
      second: second ? { move: second.pv[0]!, mate: second.mate, cp: second.cp } : null,
      forks: countForks(built),
    },
  };
}

// ---------------------------------------------------------------------------
// Texts of a puzzle

export interface TitleTexts extends Texts {
  'zh-Hant': string;
  subtitle?: { vi: string; en: string };
}

function counts(board: Board, side: Side): Partial<Record<PieceType, number>> {
  const out: Partial<Record<PieceType, number>> = {};
  for (const row of board)
    for (const p of row) if (p && p.side === side && p.type !== 'Tg') out[p.type] = (out[p.type] ?? 0) + 1;
  return out;
}

export function puzzleTitle(plan: BookPlan, board: Board, side: Side, n: number): TitleTexts {
  const mate = mateTexts(side, n);
  if (plan.kind === 'endgame') {
    const a = attackTexts(counts(board, side), side);
    const d = defenceTexts(counts(board, otherSide(side)), otherSide(side));
    const zh = `${a.zh}对${d.zh}`;
    return {
      zh,
      'zh-Hant': toHant(zh),
      vi: `${a.vi} đối ${d.vi}`,
      en: `${a.en} against ${d.en}`,
      subtitle: { vi: mate.vi, en: mate.en },
    };
  }
  if (plan.kind === 'middle') {
    const zh = `实战中局 ${mate.zh}`;
    return {
      zh,
      'zh-Hant': toHant(zh),
      vi: `Trung cuộc thực chiến: ${mate.vi.toLowerCase()}`,
      en: `From play: ${mate.en.toLowerCase()}`,
    };
  }
  const a = attackTexts(counts(board, side), side);
  const zh = `${a.zh} ${mate.zh}`;
  return { zh, 'zh-Hant': toHant(zh), vi: `${a.vi}: ${mate.vi}`, en: `${a.en}: ${mate.en}` };
}

const OTHER_DEFENCE: Texts = {
  zh: '另一种应法，结果相同。',
  vi: 'Một cách chống đỡ khác, kết quả như nhau.',
  en: 'Another defence, with the same result.',
};

/** Writes the winning side's comments into a plan; answers every text used, with its translations. */
function annotate(plan: LinePlan, solver: Side, texts: Map<string, Texts>): void {
  const all = plan.halves;
  all.forEach((h, i) => {
    if (h.side !== solver) return;
    const next = all[i + 1] ?? plan.fork?.[0]?.halves[0];
    const last = i === all.length - 1 && !plan.fork?.length;
    const sacrifice = !!next && next.to.col === h.to.col && next.to.row === h.to.row;
    const t = moveComment(h, { sacrifice, last });
    h.note = t.zh;
    texts.set(t.zh, t);
  });
  plan.fork?.forEach((alt, i) => {
    if (i > 0) {
      alt.description = OTHER_DEFENCE.zh;
      texts.set(OTHER_DEFENCE.zh, OTHER_DEFENCE);
    }
    annotate(alt, solver, texts);
  });
}

export interface PublishedPuzzle {
  item: Cuc;
  title: TitleTexts;
  texts: Map<string, Texts>;
  verification: Verification & { fen: string; mainLine: string[] };
}

/** The item record of a verified puzzle, with its comments, title and verification. */
export function puzzleItem(p: Puzzle, plan: BookPlan, id: number): PublishedPuzzle {
  const board = boardFromFen(p.fen);
  const texts = new Map<string, Texts>();
  annotate(p.plan, p.side, texts);
  const title = puzzleTitle(plan, board, p.side, p.mateIn);
  const mate = mateTexts(p.side, p.mateIn);
  const description = `${mate.zh}。`;
  texts.set(description, { zh: description, vi: `${mate.vi}.`, en: `${mate.en}.` });
  const laid = layOutLine(p.plan, p.side);
  const item: Cuc = {
    id,
    initialFen: p.fen,
    title: title.vi,
    description,
    mainline: {
      label: 'main',
      endsAtFigure: laid.moves[laid.moves.length - 1]?.step ?? 0,
      moves: laid.moves,
      ...(laid.footnotes.length ? { footnotes: laid.footnotes } : {}),
    },
  };
  return {
    item,
    title,
    texts,
    verification: { ...p.verification, fen: p.fen, mainLine: mainHalves(p.plan).map((h) => h.uci) },
  };
}
