// The board and piece skins with their packaged images.
import type { PieceType, Side } from '../xiangqi/board';
import { registerImage, type ImageRegistration } from './imageModule';
import {
  BOARD_IMAGE_SIZE,
  BOARD_THUMB_SIZE,
  BOARD_SKIN_ENTRIES,
  DEFAULT_BOARD_SKIN_ID,
  DEFAULT_PIECE_SKIN_ID,
  PIECE_IMAGE_SIZE,
  PIECE_SKIN_IDS,
  PIECE_THUMB_SIZE,
  WOOD_OAK_SIZE,
} from './skinCatalog';
import {
  BOARD_IMAGE_MODULES,
  BOARD_THUMB_MODULES,
  PIECE_IMAGE_MODULES,
  PIECE_THUMB_MODULES,
  WOOD_OAK_MODULE,
} from './skinImages';

export { DEFAULT_BOARD_SKIN_ID, DEFAULT_PIECE_SKIN_ID } from './skinCatalog';

// `thumb` images are the small copies that pickers show; only a drawn board
// decodes the full-size ones.
export type BoardSkin = { id: string; riverText: boolean; image: ImageRegistration; thumb: ImageRegistration };
export type PieceImages = Readonly<Record<PieceType, ImageRegistration>>;
export type PieceSkin = {
  id: string;
  pieces: { red: PieceImages; black: PieceImages };
  kingThumbs: { red: ImageRegistration; black: ImageRegistration };
};

const PIECE_TYPES: readonly PieceType[] = ['Tg', 'S', 'T', 'M', 'X', 'P', 'C'];

export const BOARD_SKINS: readonly BoardSkin[] = BOARD_SKIN_ENTRIES.map((e) => ({
  id: e.id,
  riverText: e.riverText,
  image: registerImage(BOARD_IMAGE_MODULES[e.id], BOARD_IMAGE_SIZE.width, BOARD_IMAGE_SIZE.height),
  thumb: registerImage(BOARD_THUMB_MODULES[e.id], BOARD_THUMB_SIZE.width, BOARD_THUMB_SIZE.height),
}));

function pieceImages(id: string, side: Side): PieceImages {
  const mods = PIECE_IMAGE_MODULES[id];
  const out = {} as Record<PieceType, ImageRegistration>;
  for (const t of PIECE_TYPES)
    out[t] = registerImage(mods[`${side}_${t}`], PIECE_IMAGE_SIZE.width, PIECE_IMAGE_SIZE.height);
  return out;
}

export const PIECE_SKINS: readonly PieceSkin[] = PIECE_SKIN_IDS.map((id) => ({
  id,
  pieces: { red: pieceImages(id, 'red'), black: pieceImages(id, 'black') },
  kingThumbs: {
    red: registerImage(PIECE_THUMB_MODULES[id].red, PIECE_THUMB_SIZE.width, PIECE_THUMB_SIZE.height),
    black: registerImage(PIECE_THUMB_MODULES[id].black, PIECE_THUMB_SIZE.width, PIECE_THUMB_SIZE.height),
  },
}));

export const WOOD_OAK_IMAGE: ImageRegistration = registerImage(
  WOOD_OAK_MODULE,
  WOOD_OAK_SIZE.width,
  WOOD_OAK_SIZE.height,
);

const DEFAULT_BOARD = BOARD_SKINS.find((s) => s.id === DEFAULT_BOARD_SKIN_ID)!;
const DEFAULT_PIECES = PIECE_SKINS.find((s) => s.id === DEFAULT_PIECE_SKIN_ID)!;

/** The skin of that id; an id from an older or newer version falls back to the default. */
export function boardSkinById(id: string | null | undefined): BoardSkin {
  return BOARD_SKINS.find((s) => s.id === id) ?? DEFAULT_BOARD;
}

export function pieceSkinById(id: string | null | undefined): PieceSkin {
  return PIECE_SKINS.find((s) => s.id === id) ?? DEFAULT_PIECES;
}

export function pieceSkinSource(type: PieceType, side: Side, skin: PieceSkin = DEFAULT_PIECES): ImageRegistration {
  return skin.pieces[side][type];
}
