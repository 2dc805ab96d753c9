// Hints: on the human's turn a search of several lines, shown as arrows of
// the near-best moves. A finished hint also serves the coach as its look at
// the position.

import type { Move } from '../xiangqi';
import { type HintPv, hintFromSearch } from './hints';
import type { PlayContext } from './playContext';
import { ILLEGAL_POSITION_KEY } from './engineSession';

export interface HintControllerHooks {
  /** The hint's best line, for the coach to read the position by. */
  onBestLine(line: HintPv): void;
}

export class HintController {
  private shown: Move[] = [];

  constructor(
    private readonly ctx: PlayContext,
    private readonly hooks: HintControllerHooks,
    /** Lines a hint shows, as the user chose them; null for the default. */
    public multiPv: number | null,
  ) {}

  /** The hint's moves, best first. */
  get moves(): Move[] {
    return this.shown;
  }

  /** Shows `moves` as the hint (the coach's better move). */
  show(moves: Move[]): void {
    this.shown = moves;
  }

  /** Forgets the shown hint. */
  drop(): void {
    if (this.shown.length) this.shown = [];
  }

  request(): void {
    const { session, position } = this.ctx;
    const status = session.status;
    if (position.winner || this.ctx.isEngineTurn() || (status !== 'ready' && status !== 'thinking')) return;
    if (session.activeKind === 'engine') return;
    if (!position.isLegal()) {
      session.setErrorMessage(ILLEGAL_POSITION_KEY);
      return;
    }
    this.shown = [];
    session.setHintLoading(true);
    if (session.activeKind !== null) session.queueSearch({ kind: 'hint' });
    else session.startSearch('hint');
    this.ctx.changed();
  }

  clear(): void {
    this.shown = [];
    if (this.ctx.session.activeKind === 'hint') this.ctx.session.stopSearch();
    this.ctx.changed();
  }

  /** The hint search answered. */
  finish(best: string | null): void {
    const { session, position } = this.ctx;
    session.clearActive();
    session.setHintLoading(false);
    const hint = hintFromSearch(session.pvTable, best, this.multiPv, position.state.board, position.sideToMove);
    this.shown = hint.moves;
    if (hint.lines.length > 0) this.hooks.onBestLine(hint.lines[0]);
    this.ctx.changed();
  }
}
