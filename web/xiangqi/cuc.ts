// The book item record: a start position with a line tree of numbered move
// rows, branches (footnotes, some with several variants) and alternative
// solutions (methods). Read-only once loaded.

/** A recorded pair of squares: [[fromCol, fromRow], [toCol, toRow]]. */
export type RecordedFromTo = [[number, number], [number, number]];

export type MoveResult = 'red-wins' | 'black-wins' | 'red-advantage' | 'black-advantage' | (string & {});

export interface MoveRow {
  step: number;
  red: string | null;
  black: string | null;
  redFromTo?: RecordedFromTo;
  blackFromTo?: RecordedFromTo;
  note?: string;
  blackNote?: string;
  comment?: string;
  /** Ids of footnotes of the enclosing line that branch off at this row. */
  footnotes?: string[];
  result?: MoveResult;
}

export interface FootnoteVariant {
  label: string;
  moves: MoveRow[];
  footnotes?: Footnote[];
  altMove?: string;
  description?: string;
  /** A tag used only by the line validation. */
  sourceTag?: string;
}

export interface Footnote {
  id: string;
  atStep: number;
  /** "black" keeps red's half of atStep; "red" or none replaces the whole step. */
  side?: 'red' | 'black';
  description?: string;
  altMove?: string;
  moves?: MoveRow[];
  footnotes?: Footnote[];
  variants?: FootnoteVariant[];
}

export interface CucLine {
  label: string;
  endsAtFigure: number;
  moves: MoveRow[];
  footnotes?: Footnote[];
}

export interface CucMethod {
  id: number | string;
  label: string;
  firstMove: string;
  introNote?: string;
  moves: MoveRow[];
  footnotes?: Footnote[];
}

export interface CucRound {
  mainline: CucLine;
  methods?: CucMethod[];
  figureNote?: string;
}

export interface Cuc {
  id: number;
  initialFen: string;
  title: string;
  chapterTitle?: string;
  description?: string;
  figureNote?: string;
  mainline: CucLine;
  methods?: CucMethod[];
  /** Several games in one item; when not empty it replaces mainline, methods and figureNote. */
  cuoc?: CucRound[];
}

/** Fields holding prose, at any depth of a record: the only texts that are translated. */
export const CUC_PROSE_FIELDS = ['comment', 'description', 'note', 'blackNote'] as const;

/**
 * The game a screen works on: entry `index` of `cuoc` (clamped to the last one)
 * when the record holds several, else the record's own line. An empty list
 * counts as absent.
 */
export function cucRound(cuc: Cuc, index = 0): CucRound {
  const rounds = cuc.cuoc;
  if (Array.isArray(rounds) && rounds.length > 0) {
    const i = Math.max(0, Math.min(Number.isInteger(index) ? index : 0, rounds.length - 1));
    return rounds[i];
  }
  const round: CucRound = { mainline: cuc.mainline };
  if (cuc.methods) round.methods = cuc.methods;
  if (cuc.figureNote !== undefined) round.figureNote = cuc.figureNote;
  return round;
}

/**
 * Prose shown after one half-move of a row: its own note, or the row's comment
 * when the row has neither note nor black note.
 */
export function halfMoveProse(row: MoveRow, side: 'red' | 'black'): string | undefined {
  const own = side === 'red' ? row.note : row.blackNote;
  if (own) return own;
  if (row.note || row.blackNote) return undefined;
  return row.comment || undefined;
}

/** The outcome a line aims at: the result of its last row that has one. */
export function lineResult(moves: readonly MoveRow[]): MoveResult | undefined {
  for (let i = moves.length - 1; i >= 0; i--) if (moves[i].result) return moves[i].result;
  return undefined;
}
