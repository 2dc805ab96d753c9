// The skins that exist, in the order the chooser shows them, and where their
// images lie under assets/ (the artwork generator draws them at build time).
import type { PieceType, Side } from '../xiangqi/board';

export const BOARD_IMAGE_SIZE = { width: 1044, height: 1181 } as const;
export const PIECE_IMAGE_SIZE = { width: 180, height: 180 } as const;
export const WOOD_OAK_SIZE = { width: 720, height: 1280 } as const;
// Picker copies, drawn at twice the size the pickers show them.
export const BOARD_THUMB_SIZE = { width: 128, height: 145 } as const;
export const PIECE_THUMB_SIZE = { width: 64, height: 64 } as const;

/** Where the picker copy of an image lies: "a/b.webp" becomes "a/b-thumb.webp". */
export function thumbPath(path: string): string {
  return path.replace(/\.webp$/, '-thumb.webp');
}

export type BoardSkinEntry = { id: string; riverText: boolean; path: string };

function boardEntries(): BoardSkinEntry[] {
  const list: BoardSkinEntry[] = [];
  for (let n = 1; n <= 35; n++) {
    if (n === 25) continue;
    list.push({
      id: `pc-board-${n}`,
      // These five carry no inscription, so the board writes its own title.
      riverText: !(n >= 2 && n <= 6),
      path: `images/board-skins/pc-skins-v1/pc-board-${n}.webp`,
    });
  }
  list.push({ id: 'engraved-wood', riverText: true, path: 'images/board-skins/engraved-wood/board.webp' });
  list.push({
    id: 'shark-light-wood',
    riverText: true,
    path: 'images/board-skins/shark-v1/shark-light-wood/board.webp',
  });
  list.push({ id: 'shark-dark-wood', riverText: true, path: 'images/board-skins/shark-v1/shark-dark-wood/board.webp' });
  return list;
}

export const BOARD_SKIN_ENTRIES: readonly BoardSkinEntry[] = boardEntries();

export const PIECE_SKIN_IDS: readonly string[] = [
  ...Array.from({ length: 22 }, (_, i) => i + 1)
    .filter((n) => n !== 20)
    .map((n) => `pc-piece-${n}`),
  'engraved-wood',
  'shark-light-wood',
  'shark-dark-wood',
];

export const DEFAULT_BOARD_SKIN_ID = 'pc-board-2';
export const DEFAULT_PIECE_SKIN_ID = 'pc-piece-10';

export const PIECE_FILE_NAMES: Readonly<Record<PieceType, string>> = {
  Tg: 'king',
  S: 'shi',
  T: 'elephant',
  M: 'knight',
  X: 'rook',
  P: 'cannon',
  C: 'pawn',
};

export function pieceImagePath(skinId: string, side: Side, type: PieceType): string {
  return `images/piece-skins/${skinId}/pieces/${side}_${PIECE_FILE_NAMES[type]}.webp`;
}

export const WOOD_OAK_PATH = 'images/wood-oak.jpg';
export const MOVE_SOUND_PATHS = {
  move: 'sounds/move.wav',
  capture: 'sounds/capture.wav',
  check: 'sounds/check.wav',
  checkmate: 'sounds/checkmate.wav',
} as const;
export const CJK_FONT_PATH = 'fonts/cjk/corvessa-cjk-serif.otf';
