// Where things sit on the board view: cells, points, presses, the board image
// stretch and the sizing functions the screens use to fit a board.
import type { Square } from '../xiangqi/board';

export const COLS = 9;
export const ROWS = 10;
/** A piece's box is this many cells wide. */
export const PIECE_CELL_RATIO = 1.12;
/** The piece image is drawn this much larger than its box, centred. */
export const PIECE_GLYPH_SCALE = 1.08;
/** The visible disc inside a piece image, as a share of the image's width. */
export const PIECE_DISC_RATIO = 0.7666666666666667;

/** Pixel positions of the first and last grid point in every board image. */
export const BOARD_IMAGE = {
  width: 1044,
  height: 1181,
  firstX: 70.14,
  firstY: 71.82,
  lastX: 976.71,
  lastY: 1112.18,
} as const;

export const MAX_CONTENT_WIDTH = 800;
export const WIDE_VIEWER_PAGER_HEIGHT = 44;
export const WIDE_VIEWER_CONTROLS_HEIGHT = 72;

export function pieceDiscSize(box: number): number {
  return box * PIECE_GLYPH_SCALE * PIECE_DISC_RATIO;
}

export function boardMetrics(size: number): { width: number; height: number; cell: number } {
  return { width: size, height: (size / 9) * 10, cell: size / 9 };
}

/** Screen column index (0 at the left) of a board column. */
export function screenCol(col: number, flipped: boolean, mirrored: boolean): number {
  return flipped !== mirrored ? 8 - col : col;
}

/** Screen row index (0 at the top) of a board row. */
export function screenRow(row: number, flipped: boolean): number {
  return flipped ? row : 9 - row;
}

/** Centre of a square's point in board pixels. */
export function squareCenter(
  square: Square,
  cell: number,
  flipped: boolean,
  mirrored: boolean,
): { x: number; y: number } {
  return {
    x: cell / 2 + screenCol(square.col, flipped, mirrored) * cell,
    y: cell / 2 + screenRow(square.row, flipped) * cell,
  };
}

/** Index of the nearest point along one axis; a tie goes to the lower index. */
function nearestIndex(offset: number, cell: number, last: number): number {
  const i = Math.ceil(offset / cell - 0.5);
  return Math.min(last, Math.max(0, i));
}

/**
 * The square under a press at (x, y), or null when the press is more than half
 * a cell outside the grid. `margin` is the first point's offset (half a cell).
 */
export function coordFromBoardPoint(
  x: number,
  y: number,
  margin: number,
  cell: number,
  flipped: boolean,
  mirrored: boolean,
): Square | null {
  if (!(cell > 0)) return null;
  if (x < margin - cell / 2 || x > margin + 8.5 * cell) return null;
  if (y < margin - cell / 2 || y > margin + 9.5 * cell) return null;
  const c = nearestIndex(x - margin, cell, 8);
  const r = nearestIndex(y - margin, cell, 9);
  return { col: flipped !== mirrored ? 8 - c : c, row: flipped ? r : 9 - r };
}

export type BoardImageTransform = 'none' | 'flipY' | 'rotate180' | 'flipX';

/** How the board image is turned to follow the board. */
export function boardImageTransform(flipped: boolean, mirrored: boolean): BoardImageTransform {
  if (flipped && mirrored) return 'flipY';
  if (flipped) return 'rotate180';
  if (mirrored) return 'flipX';
  return 'none';
}

/**
 * The board image's box in board pixels, stretched so that its grid points
 * land on the board's points once it is turned as `boardImageTransform` says.
 * The image is turned about its box's centre, and the drawn grid is not
 * centred in the image (its margins differ by a few image pixels), so a
 * turned image needs its box placed from the opposite margins: placed as for
 * the upright image, its grid would sit a pixel or two off the pieces.
 */
export function boardImageLayout(
  size: number,
  flipped = false,
  mirrored = false,
): { left: number; top: number; width: number; height: number } {
  const { cell, height: boardHeight } = boardMetrics(size);
  const gridW = size - cell;
  const gridH = boardHeight - cell;
  const width = gridW / ((BOARD_IMAGE.lastX - BOARD_IMAGE.firstX) / BOARD_IMAGE.width);
  const height = gridH / ((BOARD_IMAGE.lastY - BOARD_IMAGE.firstY) / BOARD_IMAGE.height);
  const turn = boardImageTransform(flipped, mirrored);
  const acrossTurned = turn === 'flipX' || turn === 'rotate180';
  const downTurned = turn === 'flipY' || turn === 'rotate180';
  // The image margin that ends up at the board's left (top) edge.
  const leftMargin = acrossTurned ? BOARD_IMAGE.width - BOARD_IMAGE.lastX : BOARD_IMAGE.firstX;
  const topMargin = downTurned ? BOARD_IMAGE.height - BOARD_IMAGE.lastY : BOARD_IMAGE.firstY;
  return {
    left: cell / 2 - (leftMargin / BOARD_IMAGE.width) * width,
    top: cell / 2 - (topMargin / BOARD_IMAGE.height) * height,
    width,
    height,
  };
}

// ---------------------------------------------------------------- sizing

export function fullWidthBoardSize(width: number, inset = 0): number {
  return Math.max(0, Math.min(width, MAX_CONTENT_WIDTH) - inset);
}

export function fitBoardSize(width: number, height: number, max = 680): number {
  if (!(width > 0) || !(height > 0)) return 0;
  return Math.max(0, Math.floor(Math.min(width, (height * 9) / 10, max)));
}

export type BoardInset = { horizontal: number; top: number };

export function innerBoardSlotWith(
  width: number,
  height: number,
  inset: BoardInset,
): { width: number; height: number } {
  return { width: Math.max(0, width - 2 * inset.horizontal), height: Math.max(0, height - inset.top) };
}

export function playBoardSize(width: number, height: number, header = 56, inset = 0, chrome = 96): number {
  return fitBoardSize(fullWidthBoardSize(width, inset), height - header - chrome);
}

export function isWideViewerLayout(width: number): boolean {
  return width >= 900;
}

export type CucViewerBoardOptions = {
  windowWidth: number;
  windowHeight: number;
  headerHeight: number;
  bottomChrome: number;
  slotWidth: number;
  slotHeight: number;
  wide: boolean;
  locked?: boolean;
  tabBar?: number;
  safeBottom?: number;
  narrowInset?: BoardInset;
  /** The theme's spacing step "two", the row inset of the wide layout. */
  wideRowInset: number;
};

export function cucViewerBoardSize(o: CucViewerBoardOptions): number {
  const available = o.wide
    ? o.windowWidth - 360 - 48
    : fullWidthBoardSize(o.windowWidth, o.narrowInset ? 2 * o.narrowInset.horizontal : 0);
  const width = Math.min(o.slotWidth > 0 ? o.slotWidth : available, MAX_CONTENT_WIDTH);
  if (o.slotWidth > 0 && o.slotHeight > 0) return fitBoardSize(width, o.slotHeight);
  const tabBar = o.locked || o.wide ? 0 : (o.tabBar ?? 0);
  const rowInset = o.wide ? o.wideRowInset : (o.narrowInset?.top ?? 0);
  const height = Math.max(
    0,
    o.windowHeight - o.headerHeight - o.bottomChrome - tabBar - rowInset - (o.safeBottom ?? 0),
  );
  return fitBoardSize(width, height);
}

/** Piece size in the editor's tray: six buttons and five gaps across, kept readable. */
export function trayPieceSize(available: number, gap: number, margin: number, large: boolean): number {
  const raw = Math.floor((available - 5 * gap) / 6 - margin);
  return Math.min(large ? 54 : 46, Math.max(32, raw));
}
