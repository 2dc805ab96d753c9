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
