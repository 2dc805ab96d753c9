// The photo dialog of the board-setup screen: paste or pick a picture, crop it
// to the board, and the board read from it replaces the editor's.
import { useEffect } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';

import { Fonts, ThemedText, ms, Spacing, usePlayAccent, useTheme } from '../platform/themeKit';
import { isPhotoFlowBusy, isPhotoFlowConfirming, recognitionErrorKey } from '../recognition/photoFlow';
import type { BoardRecognitionState } from '../recognition/useBoardRecognition';
import { DesktopBoardCropper } from './DesktopBoardCropper';
import { SetupModal } from './setupWidgets';

type IconName = React.ComponentProps<typeof Ionicons>['name'];

export function RecognizePhotoModal({ rec }: { rec: BoardRecognitionState }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const busy = isPhotoFlowBusy(rec);
  const confirming = isPhotoFlowConfirming(rec);
  const errorKey = recognitionErrorKey(rec.error);
  const { open, pasteClipboard } = rec;

  // Ctrl+V anywhere in the window pastes, unless something is already under way.
  const takesPaste = open && !busy && !confirming;
  useEffect(() => {
    if (!takesPaste || typeof window === 'undefined') return;
    const onPaste = (e: Event) => {
      e.preventDefault();
      pasteClipboard();
    };
    window.addEventListener('paste', onPaste);
    return () => window.removeEventListener('paste', onPaste);
  }, [takesPaste, pasteClipboard]);

  const busyText =
    rec.phase === 'downloading'
      ? t('boardSetup.recognize.downloading', {
          percent: rec.progress === null ? '…' : Math.round(100 * rec.progress),
        })
      : rec.phase === 'picking' && !confirming
        ? t('boardSetup.recognize.picking')
        : t('boardSetup.recognize.running');

  const errorBox = errorKey ? (
    <View style={[styles.errorBox, { backgroundColor: theme.backgroundElement }]} testID="photo.error">
      <Ionicons name="warning-outline" size={18} color={theme.text} />
      <ThemedText style={styles.errorText}>{t(errorKey)}</ThemedText>
    </View>
  ) : null;

  const button = (label: string, icon: IconName, onPress: () => void, testID: string) => (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      onPress={onPress}
      testID={testID}
      style={({ pressed }) => [
        styles.pickButton,
        { backgroundColor: accent.surface, borderColor: accent.border, opacity: pressed ? 0.7 : 1 },
      ]}
    >
      <Ionicons name={icon} size={22} color={accent.primary} />
      <ThemedText style={styles.pickLabel}>{label}</ThemedText>
    </Pressable>
  );

  return (
    <SetupModal visible={open} onClose={rec.closeModal} wide={rec.cropSrc !== null} testID="photo.dialog">
      {rec.cropSrc !== null ? (
        <>
          {errorBox}
          <DesktopBoardCropper
            src={rec.cropSrc}
            confirming={confirming}
            busyText={confirming && rec.phase !== 'picking' ? busyText : null}
            onCancel={rec.cancelCrop}
            onConfirm={rec.confirmCrop}
          />
        </>
      ) : (
        <>
          <ThemedText style={styles.title}>{t('boardSetup.recognize.title')}</ThemedText>
          <ThemedText themeColor="textSecondary" style={styles.hint}>
            {t('boardSetup.recognize.hintDesktop')}
            {rec.modelsCached ? '' : ` ${t('boardSetup.recognize.hintFirstDownload')}`}
          </ThemedText>
          {busy ? (
            <View style={styles.busyRow} testID="photo.busy">
              <ActivityIndicator color={accent.primary} />
              <ThemedText style={styles.busyText}>{busyText}</ThemedText>
            </View>
          ) : (
            <View style={styles.pickRow}>
              {button(t('boardSetup.recognize.paste'), 'clipboard-outline', rec.pasteClipboard, 'photo.paste')}
              {button(t('boardSetup.recognize.library'), 'images-outline', rec.pickLibrary, 'photo.library')}
            </View>
          )}
          {errorBox}
          <Pressable
            accessibilityRole="button"
            onPress={rec.closeModal}
            testID="photo.cancel"
            style={({ pressed }) => [
              styles.cancel,
              { backgroundColor: theme.backgroundElement, opacity: pressed ? 0.7 : 1 },
            ]}
          >
            <ThemedText style={styles.cancelLabel}>{t('boardSetup.saveCancel')}</ThemedText>
          </Pressable>
        </>
      )}
    </SetupModal>
  );
}

const styles = StyleSheet.create({
  title: { fontSize: ms(18), fontWeight: 700, fontFamily: Fonts.rounded },
  hint: { fontSize: ms(14), lineHeight: ms(20) },
  busyRow: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two, minHeight: 56 },
  busyText: { flex: 1, fontSize: ms(14) },
  pickRow: { flexDirection: 'row', gap: Spacing.two },
  pickButton: {
    flex: 1,
    minHeight: 56,
    borderRadius: 12,
    borderWidth: 1,
    alignItems: 'center',
    justifyContent: 'center',
    gap: Spacing.one,
    paddingVertical: Spacing.two,
  },
  pickLabel: { fontSize: ms(14), fontWeight: 600 },
  errorBox: {
    flexDirection: 'row',
    gap: Spacing.two,
    alignItems: 'flex-start',
    padding: Spacing.three,
    borderRadius: 12,
  },
  errorText: { flex: 1, fontSize: ms(14), lineHeight: ms(20) },
  cancel: { height: 46, borderRadius: 12, alignItems: 'center', justifyContent: 'center' },
  cancelLabel: { fontSize: ms(15), fontWeight: 600 },
});
