// A piece drawn with the current piece skin.
import { memo } from 'react';
import { Image, View } from 'react-native';
import type { PieceType, Side } from '../xiangqi/board';
import { useBoardSkinStore } from './boardSkinStore';
import { PIECE_GLYPH_SCALE } from './geometry';
import { pieceSkinById, pieceSkinSource, type PieceSkin } from './skins';

export function usePieceSkin(): PieceSkin {
  return pieceSkinById(useBoardSkinStore((s) => s.pieceSkin));
}

/** The piece in a box of `size`; the image is a little larger, centred, so its disc fills the box well. */
export const PieceGlyph = memo(function PieceGlyph({
  type,
  side,
  size,
}: {
  type: PieceType;
  side: Side;
  size: number;
}) {
  const source = pieceSkinSource(type, side, usePieceSkin());
  const image = size * PIECE_GLYPH_SCALE;
  return (
    <View
      style={{ width: size, height: size, alignItems: 'center', justifyContent: 'center', overflow: 'visible' }}
      pointerEvents="none"
    >
      <Image
        source={{ uri: source.uri, width: source.width, height: source.height }}
        style={{ width: image, height: image, position: 'absolute', left: (size - image) / 2, top: (size - image) / 2 }}
        resizeMode="contain"
        accessibilityIgnoresInvertColors
      />
    </View>
  );
});
