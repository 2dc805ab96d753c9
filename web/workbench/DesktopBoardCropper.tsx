// The photo dialog's crop view: the user frames the board (all four corners)
// and may turn the picture; the framed part goes on as a JPEG.
import { useRef } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { Cropper, RectangleStencil, type CropperRef } from 'react-advanced-cropper';
import 'react-advanced-cropper/dist/style.css';

import { Fonts, ThemedText, ms, Spacing, usePlayAccent, useTheme } from '../platform/themeKit';
import { ModalActions } from './setupWidgets';
import { ON_COLOR_TEXT, SHADOW_BLACK } from '../platform/colors';

// Small crops are scaled up and huge ones down before the host reads them:
// the board's 90 points need some pixels each, and a phone photo needs no more.
export const CROP_CANVAS_LIMITS = { minWidth: 400, minHeight: 400, maxWidth: 2000, maxHeight: 2000 } as const;
export const CROP_JPEG_QUALITY = 0.92;

/** The framed part of the picture as a JPEG, or null when nothing came out. */
export function cropToJpeg(cropper: Pick<CropperRef, 'getCanvas'> | null): Promise<Blob | null> {
  const canvas = cropper?.getCanvas({ ...CROP_CANVAS_LIMITS });
  if (!canvas) return Promise.resolve(null);
  return new Promise((resolve) => canvas.toBlob((blob) => resolve(blob), 'image/jpeg', CROP_JPEG_QUALITY));
}

export function DesktopBoardCropper(props: {
  src: string;
  confirming: boolean;
  /** Shown over the picture while confirming (the download's progress, say). */
  busyText?: string | null;
  onCancel: () => void;
  onConfirm: (blob: Blob) => void;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const cropperRef = useRef<CropperRef>(null);
  const { confirming, onConfirm } = props;

  const choose = async () => {
    if (confirming) return;
    const blob = await cropToJpeg(cropperRef.current);
    if (blob) onConfirm(blob);
  };

  return (
    <View style={styles.root} testID="photo.cropper">
      <ThemedText style={styles.title}>{t('boardSetup.recognize.cropTitle')}</ThemedText>
      <View style={styles.frame}>
        <Cropper
          ref={cropperRef}
          src={props.src}
          // The picture is shown as its pixels come, as the host reads it (no
          // EXIF turn); reading the tag would also fetch the blob, which the
          // page's connect policy refuses.
          checkOrientation={false}
          className="corvessa-board-cropper"
          style={{ width: '100%', height: '100%', background: SHADOW_BLACK }}
          stencilComponent={RectangleStencil}
          stencilProps={{ movable: true, resizable: true, grid: true, handlers: true, lines: true }}
          defaultSize={({ imageSize, visibleArea }) => ({
            width: (visibleArea ?? imageSize).width,
            height: (visibleArea ?? imageSize).height,
          })}
        />
        {confirming ? (
          <View style={styles.shade} testID="photo.cropper.busy">
            <ActivityIndicator color={ON_COLOR_TEXT} size="large" />
            {props.busyText ? <ThemedText style={styles.shadeText}>{props.busyText}</ThemedText> : null}
          </View>
        ) : null}
      </View>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={t('boardSetup.recognize.cropRotate')}
        accessibilityState={{ disabled: confirming }}
        disabled={confirming}
        onPress={() => cropperRef.current?.rotateImage(90)}
        testID="photo.crop.rotate"
        style={({ pressed }) => [
          styles.rotate,
          { backgroundColor: theme.backgroundElement, opacity: confirming ? 0.4 : pressed ? 0.7 : 1 },
        ]}
      >
        <Ionicons name="reload-outline" size={18} color={accent.primary} />
        <ThemedText style={styles.rotateLabel}>{t('boardSetup.recognize.cropRotate')}</ThemedText>
      </Pressable>
      <ModalActions
        onCancel={props.onCancel}
        primaryLabel={t('boardSetup.recognize.cropChoose')}
        onPrimary={() => void choose()}
        primaryDisabled={confirming}
        primaryTestID="photo.crop.done"
      />
    </View>
  );
}

const styles = StyleSheet.create({
  root: { gap: Spacing.three },
  title: { fontSize: ms(18), fontWeight: 700, fontFamily: Fonts.rounded },
  frame: { width: '100%', height: 440, borderRadius: 12, overflow: 'hidden', backgroundColor: SHADOW_BLACK },
  shade: {
    ...StyleSheet.absoluteFill,
    backgroundColor: 'rgba(0,0,0,0.35)',
    alignItems: 'center',
    justifyContent: 'center',
    gap: Spacing.two,
  },
  shadeText: { color: ON_COLOR_TEXT, fontSize: ms(14), fontWeight: 600 },
  rotate: {
    alignSelf: 'flex-start',
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.one,
    height: 40,
    paddingHorizontal: Spacing.three,
    borderRadius: 12,
  },
  rotateLabel: { fontSize: ms(14), fontWeight: 600 },
});
