// The settings control that picks the board and piece skins.
import { memo } from 'react';
import { Image, Pressable, ScrollView, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { ms, ThemedText, useBoardPalette, useTheme } from '../platform/themeKit';
import { trackPreferenceChange } from '../platform/analytics';
import { useBoardSkinStore } from './boardSkinStore';
import { BOARD_IMAGE_SIZE } from './skinCatalog';
import { BOARD_SKINS, boardSkinById, PIECE_SKINS, pieceSkinById } from './skins';
import { GOLD_ACCENT } from '../platform/colors';

const BOARD_THUMB_W = ms(64);
const BOARD_THUMB_H = BOARD_THUMB_W * (BOARD_IMAGE_SIZE.height / BOARD_IMAGE_SIZE.width);
const KING = ms(30);

/** Saves a choice; picking the skin already chosen changes and reports nothing. */
export function chooseSkin(kind: 'board_skin' | 'piece_skin', id: string): void {
  const store = useBoardSkinStore.getState();
  const current = kind === 'board_skin' ? boardSkinById(store.boardSkin).id : pieceSkinById(store.pieceSkin).id;
  if (current === id) return;
  trackPreferenceChange(kind, id);
  if (kind === 'board_skin') store.setBoardSkin(id);
  else store.setPieceSkin(id);
}

export const BoardSkinPicker = memo(function BoardSkinPicker() {
  const { t } = useTranslation();
  const theme = useTheme();
  const palette = useBoardPalette();
  const boardId = boardSkinById(useBoardSkinStore((s) => s.boardSkin)).id;
  const pieceId = pieceSkinById(useBoardSkinStore((s) => s.pieceSkin)).id;
  const ring = (selected: boolean) => ({
    borderColor: selected ? GOLD_ACCENT : 'transparent',
    backgroundColor: selected ? theme.backgroundSelected : 'transparent',
  });
  return (
    <View style={styles.root} testID="board-skin-picker">
      <ThemedText type="smallBold">{t('explore.boardSkin')}</ThemedText>
      <ScrollView horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={styles.row}>
        {BOARD_SKINS.map((skin, i) => {
          const selected = skin.id === boardId;
          return (
            <Pressable
              key={skin.id}
              testID={`board-skin-${skin.id}`}
              accessibilityRole="button"
              accessibilityLabel={t('explore.skinOption', { n: i + 1 })}
              accessibilityState={{ selected }}
              onPress={() => chooseSkin('board_skin', skin.id)}
              style={[styles.option, ring(selected)]}
            >
              <Image
                source={{ uri: skin.thumb.uri, width: skin.thumb.width, height: skin.thumb.height }}
                resizeMode="cover"
                style={{ width: BOARD_THUMB_W, height: BOARD_THUMB_H, borderRadius: 4, backgroundColor: palette.frame }}
              />
            </Pressable>
          );
        })}
      </ScrollView>
      <ThemedText type="smallBold">{t('explore.pieceSkin')}</ThemedText>
      <ScrollView horizontal showsHorizontalScrollIndicator={false} contentContainerStyle={styles.row}>
        {PIECE_SKINS.map((skin, i) => {
          const selected = skin.id === pieceId;
          return (
            <Pressable
              key={skin.id}
              testID={`piece-skin-${skin.id}`}
              accessibilityRole="button"
              accessibilityLabel={t('explore.skinOption', { n: i + 1 })}
              accessibilityState={{ selected }}
              onPress={() => chooseSkin('piece_skin', skin.id)}
              style={[styles.option, styles.pieces, ring(selected)]}
            >
              {(['red', 'black'] as const).map((side) => {
                const img = skin.kingThumbs[side];
                return (
                  <Image
                    key={side}
                    source={{ uri: img.uri, width: img.width, height: img.height }}
                    style={{ width: KING, height: KING }}
                  />
                );
              })}
            </Pressable>
          );
        })}
      </ScrollView>
    </View>
  );
});

const styles = StyleSheet.create({
  root: { gap: 8 },
  row: { gap: 6, paddingVertical: 2 },
  option: { padding: 3, borderWidth: 2, borderRadius: 8 },
  pieces: { flexDirection: 'row', gap: 2 },
});
