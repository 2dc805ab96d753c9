// The play history's records and the pure rules around them: which result a
// finished game counts as, whether it moves the rating, and how a record is
// added to the history.
import { type GameOutcome, INITIAL_ELO, TIER_ELO, levelForDepth, updateElo } from './playLevels';
import type { EngineSides, Side } from './playPreferences';
// Where a game started when it came from a book item: the registry's location of the item.
import type { ItemLocation } from '../content/bookRegistry';

export type { ItemLocation, Side };

export interface PlayedGame {
  id: string;
  ts: number;
  startFen: string;
  uciMoves: string[];
  outcome: GameOutcome;
  humanSide: Side;
  depth: number;
  customDepth?: true;
  rated: boolean;
  source?: ItemLocation;
  eloBefore: number;
  eloAfter: number;
}

export type NewPlayedGame = Omit<PlayedGame, 'id' | 'ts' | 'eloBefore' | 'eloAfter'>;

export interface PlayHistoryState {
  games: PlayedGame[];
  playerElo: number;
}

export const PLAY_HISTORY_LIMIT = 100;

export const INITIAL_PLAY_HISTORY: PlayHistoryState = { games: [], playerElo: INITIAL_ELO };

export const START_POSITION_FEN = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';

/** True when the FEN is the standard start position with red to move. */
export function isStartPositionFen(fen: string): boolean {
  const fields = fen.trim().split(/\s+/);
  const start = START_POSITION_FEN.split(' ');
  return fields[0] === start[0] && fields[1] === start[1];
}

/** Adds a finished game to the history and moves the rating when it is rated. */
export function addPlayedGame(
  state: PlayHistoryState,
  game: NewPlayedGame,
  ts: number,
): { state: PlayHistoryState; record: PlayedGame } {
  const before = state.playerElo;
  const level = levelForDepth(game.depth);
  const opponent = level ? TIER_ELO[level.suffix] : before;
  const after = game.rated ? updateElo(before, opponent, game.outcome) : before;
  const record: PlayedGame = {
    ...game,
    id: `${ts}-${game.uciMoves.length}`,
    ts,
    eloBefore: before,
    eloAfter: after,
  };
  return {
    state: { games: [record, ...state.games].slice(0, PLAY_HISTORY_LIMIT), playerElo: after },
    record,
  };
}

export function gameById(games: readonly PlayedGame[], id: string | null | undefined): PlayedGame | undefined {
  if (!id) return undefined;
  return games.find((g) => g.id === id);
}

/** The single side a human plays, or null when both or neither are human. */
export function soleHumanSide(sides: EngineSides): Side | null {
  if (sides.red === sides.black) return null;
  return sides.red ? 'black' : 'red';
}

/** The result of a finished game from the human's point of view. */
export function playOutcome(
  sides: EngineSides,
  humanSide: Side,
  winner: Side | null,
  drawnReason: string | null,
): GameOutcome {
  if (drawnReason || !winner) return 'draw';
  if (soleHumanSide(sides) === null) return 'draw';
  return winner === humanSide ? 'win' : 'loss';
}

/**
 * A game moves the rating only when one human played the engine at a level
 * from the standard start position: any other position (a FEN address, a book
 * item, an edited board) or a user-chosen engine depth makes it unrated.
 */
export function isRatedGame(opts: {
  sides: EngineSides;
  customPosition: boolean;
  customDepth: boolean;
  startFen: string;
}): boolean {
  return (
    !opts.customPosition && !opts.customDepth && soleHumanSide(opts.sides) !== null && isStartPositionFen(opts.startFen)
  );
}

export function eloChange(game: PlayedGame): number {
  return game.eloAfter - game.eloBefore;
}

/** Full moves shown for a game: a lone red ply counts as a move. */
export function historyMoveCount(plies: number): number {
  return Math.ceil(plies / 2);
}

/** "+16" or "−8" for a rated game whose rating moved, else null. */
export function eloChangeText(game: PlayedGame): string | null {
  const change = eloChange(game);
  if (!game.rated || change === 0) return null;
  return change > 0 ? `+${change}` : `−${Math.abs(change)}`;
}
