// Turns the host's reading of a photo into a position the board editor can
// take. The host reports a raw label and score per intersection and the colour
// of each intersection's disc; the decisions live here: unsure pieces are
// dropped, grey photos get their colours back from how light the pieces are,
// a board photographed from black's side is turned, and whatever could not
// stand in a legal set-up is left out.
import {
  BOARD_COLS,
  BOARD_ROWS,
  MAX_PIECE_COUNT,
  PIECES,
  getSquare,
  isLegalSetupSquare,
  otherSide,
  setSquare,
  type Board,
  type Piece,
  type PieceType,
  type Side,
} from '../xiangqi';

export interface CornerPoint {
  x: number;
  y: number;
}

/** The host's answer for one image. */
export interface BoardRecognition {
  layout: string[][];
  scores?: (number | null)[][] | null;
  corners?: CornerPoint[];
  processingTimeMs?: number;
  cellLuma?: (number | null)[][] | null;
  cellRedness?: (number | null)[][] | null;
}

export interface RecognizedBoard extends BoardRecognition {
  /** The board as read and turned, before anything was dropped. */
  rawBoard: Board;
  /** What goes to the editor. */
  board: Board;
}

export type ScoreGrid = (number | null)[][];

/** The layout model's classes, in the order the host reports them. */
export const LAYOUT_CLASSES = ['.', 'x', 'K', 'A', 'B', 'N', 'R', 'C', 'P', 'k', 'a', 'b', 'n', 'r', 'c', 'p'] as const;

export const MIN_PIECE_CONFIDENCE = 0.5;

// Below this many pieces a light/dark split says nothing.
const RECOLOR_MIN_PIECES = 4;
// A photo whose reddest pieces are redder than this shows red as red.
const RECOLOR_MAX_P90_REDNESS = 0.12;
const RECOLOR_MIN_SPLIT_SCORE = 0.8;
const RECOLOR_MIN_LUMA_GAP = 10;

export const LAYOUT_SHAPE_ERROR = 'layout must be 10×9';

const LABEL_TYPE: Readonly<Record<string, PieceType>> = {
  k: 'Tg',
  a: 'S',
  b: 'T',
  n: 'M',
  r: 'X',
  c: 'P',
  p: 'C',
};

const CLASS_SET: ReadonlySet<string> = new Set(LAYOUT_CLASSES);

export function isLayoutCell(text: unknown): boolean {
  return typeof text === 'string' && CLASS_SET.has(text);
}

const isPieceLabel = (label: string) => label !== '.' && label !== 'x';
const isBlackLabel = (label: string) => label !== label.toUpperCase();

function hasLayoutShape(layout: unknown): layout is unknown[][] {
  return (
    Array.isArray(layout) &&
    layout.length === BOARD_ROWS &&
    layout.every((row) => Array.isArray(row) && row.length === BOARD_COLS)
  );
}

/** A grid of 10 rows of 9 entries, or nothing. */
function grid<T>(value: unknown): T[][] | null {
  return hasLayoutShape(value) ? (value as T[][]) : null;
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function emptyBoard(): Board {
  return Array.from({ length: BOARD_ROWS }, () => Array<Piece | null>(BOARD_COLS).fill(null));
}

/** Pieces the model was unsure of become empty; a missing score keeps the label. */
export function blankUncertainPieces(layout: string[][], scores: unknown): string[][] {
  if (!Array.isArray(scores) || scores.length !== BOARD_ROWS) return layout.map((row) => [...row]);
  return layout.map((row, r) =>
    row.map((label, c) => {
      const score = Array.isArray(scores[r]) ? scores[r][c] : undefined;
      return isPieceLabel(label) && finite(score) && score < MIN_PIECE_CONFIDENCE ? '.' : label;
    }),
  );
}

/**
 * In a photo where red does not show as red (grey, dark, badly lit), the two
 * sides still differ in how light their pieces are: split the pieces at the
 * clearest gap in luma and give each group one colour, keeping whichever
 * assignment agrees with most of the model's own colours.
 */
export function recolorByFill(layout: string[][], stats: { luma: unknown; redness: unknown }): string[][] {
  const same = () => layout.map((row) => [...row]);
  const luma = grid<unknown>(stats.luma);
  const redness = grid<unknown>(stats.redness);
  if (!luma || !redness) return same();

  const pieces: { r: number; c: number; luma: number; redness: number }[] = [];
  for (let r = 0; r < layout.length; r++) {
    for (let c = 0; c < layout[r].length; c++) {
      if (!isPieceLabel(layout[r][c])) continue;
      const l = luma[r][c];
      const red = redness[r][c];
      // A disc the host could not measure leaves nothing to split on.
      if (!finite(l) || !finite(red)) return same();
      pieces.push({ r, c, luma: l, redness: red });
    }
  }
  const f = pieces.length;
  if (f < RECOLOR_MIN_PIECES) return same();

  const reds = pieces.map((p) => p.redness).sort((a, b) => a - b);
  if (reds[Math.min(f - 1, Math.floor(0.9 * f))] > RECOLOR_MAX_P90_REDNESS) return same();

  const p = pieces.map((x) => x.luma).sort((a, b) => a - b);
  const total = p.reduce((s, v) => s + v, 0);
  const mean = total / f;
  const variance = p.reduce((s, v) => s + (v - mean) ** 2, 0) / f;
  if (!(variance > 0)) return same();

  // Otsu's between-group variance over the sorted lumas, as a share of the
  // whole: 1 means two tight groups far apart.
  let best = 0;
  let split = -1;
  let prefix = 0;
  for (let t = 1; t < f; t++) {
    prefix += p[t - 1];
    if (t < 2 || f - t < 2) continue;
    const score = (((t * (f - t)) / (f * f)) * (prefix / t - (mean * f - prefix) / (f - t)) ** 2) / variance;
    if (score > best) {
      best = score;
      split = t;
    }
  }
  if (split < 0 || best < RECOLOR_MIN_SPLIT_SCORE || p[split] - p[split - 1] < RECOLOR_MIN_LUMA_GAP) return same();

  const threshold = (p[split - 1] + p[split]) / 2;
  let agree = 0;
  for (const x of pieces) if (x.luma < threshold === isBlackLabel(layout[x.r][x.c])) agree++;
  const darkIsBlack = 2 * agree >= f;

  const out = same();
  for (const x of pieces) {
    const label = out[x.r][x.c];
    out[x.r][x.c] = x.luma < threshold === darkIsBlack ? label.toLowerCase() : label.toUpperCase();
  }
  return out;
}

/** Layout row 0 (the top of the photo) becomes black's back rank. */
export function layoutToUnorientedBoard(layout: unknown): Board {
  if (!hasLayoutShape(layout)) throw new Error(LAYOUT_SHAPE_ERROR);
  const board = emptyBoard();
  layout.forEach((row, r) =>
    row.forEach((label, c) => {
      if (typeof label !== 'string' || !isPieceLabel(label)) return;
      const type = LABEL_TYPE[label.toLowerCase()];
      if (!type) return;
      const side: Side = isBlackLabel(label) ? 'black' : 'red';
      setSquare(board, c, BOARD_ROWS - 1 - r, PIECES[side][type]);
    }),
  );
  return board;
}

function kingRows(board: Board, side: Side): number[] {
  const rows: number[] = [];
  for (let r = 0; r < BOARD_ROWS; r++) {
    for (let c = 0; c < BOARD_COLS; c++) {
      const p = getSquare(board, c, r);
      if (p && p.type === 'Tg' && p.side === side) rows.push(r);
    }
  }
  return rows;
}

/** Red sat at the top of the photo: every red king high up and every black king low down. */
export function shouldRotateRecognizedBoard(board: Board): boolean {
  const red = kingRows(board, 'red');
  const black = kingRows(board, 'black');
  return red.length > 0 && red.every((r) => r >= 7) && black.length > 0 && black.every((r) => r <= 2);
}

function rotateGrid180<T>(cells: T[][]): T[][] {
  return Array.from({ length: BOARD_ROWS }, (_, r) =>
    Array.from({ length: BOARD_COLS }, (_, c) => cells[BOARD_ROWS - 1 - r][BOARD_COLS - 1 - c]),
  );
}

export function rotateBoard180(board: Board): Board {
  return rotateGrid180(emptyBoard().map((row, r) => row.map((_, c) => getSquare(board, c, r))));
}

/** The host's scores indexed like the board (and turned with it), or nothing. */
export function layoutScoresToBoard(scores: unknown, rotated: boolean): ScoreGrid | null {
  const s = grid<number | null>(scores);
  if (!s) return null;
  const upright = Array.from({ length: BOARD_ROWS }, (_, r) => [...s[BOARD_ROWS - 1 - r]]);
  return rotated ? rotateGrid180(upright) : upright;
}

/** A piece on a square only the other side's piece of its kind may take (an advisor in the other palace) changes side. */
export function recolorIllegalPieces(board: Board): Board {
  const out = emptyBoard();
  for (let r = 0; r < BOARD_ROWS; r++) {
    for (let c = 0; c < BOARD_COLS; c++) {
      const p = getSquare(board, c, r);
      if (!p) continue;
      if (isLegalSetupSquare(p, c, r)) out[r][c] = p;
      else {
        const flipped = PIECES[otherSide(p.side)][p.type];
        out[r][c] = isLegalSetupSquare(flipped, c, r) ? flipped : p;
      }
    }
  }
  return out;
}

/** Keeps, most confident first, the pieces a legal set-up can hold. */
export function sanitizeRecognizedBoard(board: Board, scores?: ScoreGrid | null): Board {
  const recolored = recolorIllegalPieces(board);
  const listed: { r: number; c: number; piece: Piece; score: number }[] = [];
  for (let r = 0; r < BOARD_ROWS; r++) {
    for (let c = 0; c < BOARD_COLS; c++) {
      const piece = getSquare(recolored, c, r);
      if (!piece) continue;
      const s = scores?.[r]?.[c];
      listed.push({ r, c, piece, score: finite(s) ? s : 1 });
    }
  }
  // Array sort is stable: equal scores keep board order.
  listed.sort((a, b) => b.score - a.score);
  const out = emptyBoard();
  const counts: Record<Side, Partial<Record<PieceType, number>>> = { red: {}, black: {} };
  for (const { r, c, piece } of listed) {
    const have = counts[piece.side][piece.type] ?? 0;
    if (!isLegalSetupSquare(piece, c, r) || have >= MAX_PIECE_COUNT[piece.type]) continue;
    counts[piece.side][piece.type] = have + 1;
    out[r][c] = piece;
  }
  return out;
}

export function toRecognizedBoard(answer: BoardRecognition): RecognizedBoard {
  const layout = answer?.layout;
  if (!hasLayoutShape(layout)) throw new Error(LAYOUT_SHAPE_ERROR);
  for (const row of layout) {
    for (const cell of row) if (!isLayoutCell(cell)) throw new Error(`unexpected layout cell ${String(cell)}`);
  }
  const cleaned = recolorByFill(blankUncertainPieces(layout as string[][], answer.scores), {
    luma: answer.cellLuma,
    redness: answer.cellRedness,
  });
  const unoriented = layoutToUnorientedBoard(cleaned);
  const rotated = shouldRotateRecognizedBoard(unoriented);
  const rawBoard = rotated ? rotateBoard180(unoriented) : unoriented;
  const board = sanitizeRecognizedBoard(rawBoard, layoutScoresToBoard(answer.scores, rotated));
  return { ...answer, layout: cleaned, rawBoard, board };
}
