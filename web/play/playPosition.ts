// The position model of a play session: where the game started, the moves
// since, whose turn it is and how the game ended. The rules' verdicts come
// from the rules core; nothing here searches or schedules.

import { destsFromMoves, NO_DESTS, type MoveDests } from '../board/moveSelection';
import {
  appendPlayedMove,
  applyFromTo,
  boardToFen,
  buildMove,
  cloneBoard,
  findKing,
  gameEndAfter,
  initialBoard,
  isCheckmated,
  isInCheck,
  legalMovesFor,
  moveToUci,
  nonRepeatingMoves,
  otherSide,
  playRefusal,
  positionCounts,
  validateCustomPosition,
  validateFenForEngine,
  type Board,
  type DrawnReason,
  type GameEnd,
  type GameState,
  type Move,
  type MoveRefusal,
  type PlayedLine,
  type Side,
  type Square,
} from '../xiangqi';
import type { SearchPosition } from '../engine/engineClient';

interface StartRecord {
  state: GameState;
  side: Side;
}

function copyState(state: GameState): GameState {
  return {
    board: cloneBoard(state.board),
    capturedRed: [...state.capturedRed],
    capturedBlack: [...state.capturedBlack],
    moves: [...state.moves],
    sideToMove: state.sideToMove,
  };
}

export function moveUci(move: Move): string {
  return moveToUci(move.from, move.to);
}

export class PlayPosition {
  private readonly start: StartRecord | null;
  private fen: string;
  private game: GameState;
  private side: Side;
  private winnerNow: Side | null = null;
  private drawn: DrawnReason | null = null;

  constructor(initialState?: GameState, initialSideToMove?: Side) {
    this.start = initialState ? { state: copyState(initialState), side: initialSideToMove ?? 'red' } : null;
    const { state, side } = this.startPosition();
    this.game = state;
    this.side = side;
    this.fen = boardToFen(state.board, side);
    this.winnerNow = this.startWinner();
  }

  get state(): GameState {
    return this.game;
  }

  get sideToMove(): Side {
    return this.side;
  }

  /** Board and side the game started from. */
  get startFen(): string {
    return this.fen;
  }

  get winner(): Side | null {
    return this.winnerNow;
  }

  get drawnReason(): DrawnReason | null {
    return this.drawn;
  }

  get isOver(): boolean {
    return this.winnerNow !== null || this.drawn !== null;
  }

  get lastMove(): Move | null {
    const moves = this.game.moves;
    return moves.length ? moves[moves.length - 1] : null;
  }

  /** The moves so far as one text, a key of the position reached. */
  get movesKey(): string {
    return this.uciMoves().join(' ');
  }

  /** The side to move's king when it stands in check and the game goes on. */
  get checkKingSquare(): Square | null {
    return !this.isOver && isInCheck(this.game.board, this.side) ? findKing(this.game.board, this.side) : null;
  }

  private startPosition(): StartRecord {
    if (this.start) return { state: copyState(this.start.state), side: this.start.side };
    // No start record: the standard start position, red to move.
    const state = { board: initialBoard(), capturedRed: [], capturedBlack: [], moves: [], sideToMove: 'red' as Side };
    return { state, side: 'red' };
  }

  private get startBoard(): Board {
    return this.start ? this.start.state.board : initialBoard();
  }

  private get startSide(): Side {
    return this.start ? this.start.side : 'red';
  }

  /** A start position whose side to move is already mated is a finished game. */
  private startWinner(): Side | null {
    if (!this.isLegal()) return null;
    return isCheckmated(this.game.board, this.side) ? otherSide(this.side) : null;
  }

  /** The engine can take the start and the position now. */
  isLegal(): boolean {
    return validateFenForEngine(this.fen).ok && validateCustomPosition(this.game.board, this.side).ok;
  }

  uciMoves(): string[] {
    return this.game.moves.map(moveUci);
  }

  /** What the engine searches: the game so far, and the moves that avoid a third repetition. */
  searchPosition(): SearchPosition {
    const counts = positionCounts(this.startBoard, this.startSide, [...this.game.moves]);
    const avoid = nonRepeatingMoves(counts, this.game.board, this.side);
    return {
      startFen: this.fen,
      moves: this.uciMoves(),
      searchMoves: avoid ? avoid.map((m) => moveToUci(m.from, m.to)) : null,
    };
  }

  /** The legal moves of the side to move, by square, when `canMove`. */
  moveDests(canMove: boolean): MoveDests {
    return canMove && !this.isOver ? destsFromMoves(legalMovesFor(this.game.board, this.side)) : NO_DESTS;
  }

  /** The game so far, as the rules core reads it. */
  private line(): PlayedLine {
    return { startBoard: this.startBoard, startSide: this.startSide, moves: this.game.moves };
  }

  /** The side to move's move from `from` to `to`, if the rules allow it. */
  build(from: Square, to: Square): { move: Move; after: Board } | null {
    return buildMove(this.game.board, from, to, this.side);
  }

  /** Why play refuses the move (a third repetition, a perpetual check), or null. */
  refusal(move: Move, after: Board): MoveRefusal | null {
    return playRefusal(this.line(), this.game.board, move, after);
  }

  /** Plays a built move; true when it ends the game. */
  play(move: Move, after: Board): boolean {
    const side = this.side;
    this.game = appendPlayedMove(this.game, move, after);
    this.side = otherSide(side);
    return this.settleEnd(gameEndAfter(this.line(), after, side));
  }

  private settleEnd(end: GameEnd | null): boolean {
    if (end === null) return false;
    if ('winner' in end) this.winnerNow = end.winner;
    else this.drawn = end.drawn;
    return true;
  }

  /** The side to move has no move: the other side has won. */
  concede(): void {
    if (!this.isOver) this.winnerNow = otherSide(this.side);
  }

  /** Plays `moves` again from the start; the result is open again. */
  rebuild(moves: readonly Move[]): void {
    const { state, side } = this.startPosition();
    let game = state;
    for (const move of moves) {
      const applied = applyFromTo(game.board, move.from, move.to);
      if (!applied.ok) break;
      game = appendPlayedMove(game, move, applied.newBoard);
    }
    this.game = game;
    this.side = game.moves.length ? otherSide(game.moves[game.moves.length - 1].side) : side;
    this.winnerNow = null;
    this.drawn = null;
  }

  /** Back to the start position, as a new game. */
  reset(): void {
    this.rebuild([]);
    this.fen = boardToFen(this.game.board, this.side);
    this.winnerNow = this.startWinner();
  }
}
