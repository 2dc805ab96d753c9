// Engine self-play: games that start from an opening's defining moves and go
// on with the engine's choices, varied among moves it rates nearly equal, to
// a result under the rules core's verdicts. They are the opening collection's
// games, and their positions are where middlegame combinations are found.
import { boardFromFen, otherSide, type Board, type Side } from '../../web/xiangqi/board';
import { adjudicateRules } from '../../web/xiangqi/adjudication';
import type { Cuc, MoveResult } from '../../web/xiangqi/cuc';
import { boardToFen } from '../../web/xiangqi/fen';
import { isCheckmated, type FromTo } from '../../web/xiangqi/moves';
import { applyNotation } from '../../web/xiangqi/notation';
import { moveToUci } from '../../web/xiangqi/uci';
import type { Engine } from './engine';
import { lineValue } from './engine';
import { layOutLine, playUci, type Half } from './lines';
import { Rng } from './random';
import { swingTexts, type Texts } from './texts';

/** The comment on a half-move after which the engine's view (red's side) went from `before` to `after`, if it swung. */
export function swingNote(before: number, after: number): Texts | null {
  const mate = Math.abs(after) >= 50_000;
  if (mate && Math.abs(before) < 50_000) return swingTexts(after > 0 ? 'red' : 'black', 'mate');
  if (mate || Math.abs(after - before) < SWING) return null;
  return swingTexts(after > before ? 'red' : 'black', Math.abs(after) >= 300 ? 'edge' : 'turn');
}

export const START_FEN = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';

/** The collection's nine openings and the moves that define each, in engine squares. */
export const OPENING_MOVES: Readonly<Record<string, readonly string[]>> = {
  'fei-xiang-ju': ['g0e2'],
  'qi-ma-ju': ['h0g2'],
  'si-giac-phao': ['h2f2'],
  'qua-cung-phao-ju': ['h2d2'],
  'trung-phao-ju': ['h2e2'],
  'trung-phao-doi-binh-phong-ma': ['h2e2', 'h9g7', 'h0g2', 'b9c7'],
  'thuan-phao': ['h2e2', 'h7e7'],
  'liet-phao': ['h2e2', 'b7e7'],
  'tien-nhan-chi-lo': ['c3c4'],
};

export interface SelfPlayOptions {
  depth: number;
  /** Moves within this many centipawns of the best are all candidates. */
  margin: number;
  lines: number;
  maxPlies: number;
  /** Searches after the game's first build on each other's hash (faster, still reproducible). */
  keepHash?: boolean;
  /** Comments on the moves after which the engine's view swings, at most this many. */
  swingNotes?: number;
}

export const SELF_PLAY: SelfPlayOptions = { depth: 8, margin: 25, lines: 3, maxPlies: 240 };

/**
 * The games of the books and the collection's sessions: a shallower search
 * that builds on the game's hash, so a game takes seconds, with comments
 * where the engine's view swings.
 */
export const BOOK_PLAY: SelfPlayOptions = {
  depth: 6,
  margin: 30,
  lines: 3,
  maxPlies: 220,
  keepHash: true,
  swingNotes: 3,
};

/** How far the engine's view (centipawns, red's side) must move in one half-move to earn a comment. */
const SWING = 150;

export interface PlayedGame {
  halves: Half[];
  /** Positions before each half-move (boards[i] is before halves[i]) and after the last. */
  boards: Board[];
  result: MoveResult;
  /** Why the game ended. */
  reason: 'mate' | 'repetition' | 'sixty-move' | 'perpetual' | 'adjudicated';
}

/** Plays one game from the start position through `opening`, varied under `seed`. */
export async function selfPlay(
  engine: Engine,
  opening: readonly string[],
  seed: string,
  opts = SELF_PLAY,
): Promise<PlayedGame> {
  const rng = new Rng(seed);
  const start = boardFromFen(START_FEN);
  let board = start;
  let side: Side = 'red';
  const halves: Half[] = [];
  const boards: Board[] = [board];
  const played: FromTo[] = [];
  // The engine's last view from red's side, for games that run too long.
  let lastRed = 0;
  let viewed = false;
  let notes = 0;
  const finish = (result: MoveResult, reason: PlayedGame['reason']): PlayedGame => ({ halves, boards, result, reason });
  const winner = (s: Side): MoveResult => (s === 'red' ? 'red-wins' : 'black-wins');
  for (let ply = 0; ; ply++) {
    if (isCheckmated(board, side)) return finish(winner(otherSide(side)), 'mate');
    const verdict = adjudicateRules(start, 'red', played);
    if (verdict?.kind === 'draw') return finish('draw', verdict.reason === 'sixtyMove' ? 'sixty-move' : 'repetition');
    if (verdict?.kind === 'perpetualLoss') return finish(winner(otherSide(verdict.loser)), 'perpetual');
    let uci: string;
    if (ply < opening.length) {
      uci = opening[ply]!;
    } else {
      if (ply >= opts.maxPlies) {
        // Long games are scored by the engine's last view: a clear edge wins, else a draw.
        if (Math.abs(lastRed) >= 300) return finish(winner(lastRed > 0 ? 'red' : 'black'), 'adjudicated');
        return finish('draw', 'adjudicated');
      }
      const r = await engine.search(boardToFen(board, side), opts.depth, opts.lines, [], !opts.keepHash || !viewed);
      const best = r.lines[0];
      if (!best || !r.bestmove) return finish(winner(otherSide(side)), 'mate');
      const red = side === 'red' ? lineValue(best) : -lineValue(best);
      const last = halves[halves.length - 1];
      if (viewed && last && notes < (opts.swingNotes ?? 0) && !last.note) {
        const note = swingNote(lastRed, red);
        if (note) {
          last.note = note.zh;
          notes++;
        }
      }
      lastRed = red;
      viewed = true;
      const near =
        best.mate !== null
          ? [best]
          : r.lines.filter((l) => l.mate === null && lineValue(best) - lineValue(l) <= opts.margin);
      uci = near.length > 1 ? rng.pick(near).pv[0]! : r.bestmove;
    }
    const next = playUci(board, side, uci);
    if (!next) throw new Error(`self-play move ${uci} refused`);
    halves.push(next.half);
    played.push({ from: next.half.from, to: next.half.to });
    board = next.after;
    boards.push(board);
    side = otherSide(side);
  }
}

/** A played game as an item record: the whole game as the main line, its result on the last row. */
export function gameItem(game: PlayedGame, id: number, title: string, chapterTitle: string): Cuc {
  const laid = layOutLine({ halves: game.halves, result: game.result }, 'red');
  return {
    id,
    initialFen: START_FEN,
    title,
    chapterTitle,
    mainline: { label: 'main', endsAtFigure: laid.moves[laid.moves.length - 1]?.step ?? 0, moves: laid.moves },
  };
}

/** Pieces on the board, kings included; a middlegame has at least MIDDLEGAME_PIECES. */
export function pieceCount(board: Board): number {
  let n = 0;
  for (const row of board) for (const p of row) if (p) n++;
  return n;
}

/** The half-moves of a published game, replayed from its item file. */
function gameFromItem(item: Cuc): PlayedGame | null {
  let board = boardFromFen(item.initialFen);
  const boards: Board[] = [board];
  const halves: Half[] = [];
  let side: Side = 'red';
  for (const row of item.mainline.moves) {
    for (const text of [row.red, row.black]) {
      if (!text) continue;
      const moved = applyNotation(board, text, side);
      if (!moved.ok) return null;
      const played = playUci(board, side, moveToUci(moved.move.from, moved.move.to));
      if (!played) return null;
      halves.push(played.half);
      board = played.after;
      boards.push(board);
      side = otherSide(side);
    }
  }
  const result = item.mainline.moves[item.mainline.moves.length - 1]?.result ?? 'draw';
  return { halves, boards, result, reason: 'mate' };
}

/**
 * Middlegame candidates for a book: positions of decisive games (the opening
 * collection's published games first, then new self-played ones) where the
 * winner is to move, at least 12 pieces stand and the end is near enough for
 * a combination. Each game's positions come from the farthest back to the
 * nearest, so the longest combination is tried first; the consumer answers
 * true to a candidate it takes and the rest of that game is skipped. Books
 * take alternate games, so no two share one.
 */
export const MIDDLEGAME_PIECES = 12;

export async function* middlegameCandidates(
  engine: Engine,
  seed: string,
  bookKey: string,
  published: Cuc[],
  share: { index: number; of: number },
  maxN: number,
  play: SelfPlayOptions = { ...SELF_PLAY, depth: 6 },
): AsyncGenerator<{ board: Board; side: Side }, void, boolean | undefined> {
  const slugs = Object.keys(OPENING_MOVES);
  async function* games(): AsyncGenerator<PlayedGame> {
    for (let g = share.index; g < published.length; g += share.of) {
      const game = gameFromItem(published[g]!);
      if (game) yield game;
    }
    for (let g = 0; g < 400; g++) {
      const slug = slugs[g % slugs.length]!;
      yield await selfPlay(engine, OPENING_MOVES[slug]!, `${seed}:${bookKey}:game:${g}`, play);
    }
  }
  for await (const game of games()) {
    if (game.result !== 'red-wins' && game.result !== 'black-wins') continue;
    const winner: Side = game.result === 'red-wins' ? 'red' : 'black';
    const end = game.halves.length;
    for (let ply = Math.max(16, end - 2 * maxN - 1); ply < end; ply++) {
      const side: Side = ply % 2 === 0 ? 'red' : 'black';
      const board = game.boards[ply]!;
      if (side !== winner || pieceCount(board) < MIDDLEGAME_PIECES) continue;
      const taken = yield { board, side };
      if (taken) break;
    }
  }
}
