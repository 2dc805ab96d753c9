// The play setup in a dialog over a game: changing level or sides mid-game.
import { Modal, Pressable, ScrollView, StyleSheet } from 'react-native';
import { useTranslation } from 'react-i18next';
import { Spacing, useTheme } from '../platform/themeKit';
import { PlaySetup, type PlaySetupValues } from './PlaySetup';

export function PlaySettingsModal(props: {
  visible: boolean;
  values: PlaySetupValues;
  onChange: (values: PlaySetupValues) => void;
  onConfirm: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  return (
    <Modal transparent visible={props.visible} animationType="fade" onRequestClose={props.onClose}>
      <Pressable style={styles.backdrop} onPress={props.onClose}>
        <Pressable style={[styles.dialog, { backgroundColor: theme.background }]} onPress={() => {}}>
          <ScrollView>
            <PlaySetup
              compact
              title={t('play.settingsTitle')}
              subtitle={t('play.settingsSubtitle')}
              values={props.values}
              onChange={props.onChange}
              confirmLabel={t('play.applySettings')}
              onConfirm={props.onConfirm}
              onCancel={props.onClose}
            />
          </ScrollView>
        </Pressable>
      </Pressable>
    </Modal>
  );
}

const styles = StyleSheet.create({
  backdrop: {
    flex: 1,
    backgroundColor: 'rgba(0,0,0,0.45)',
    alignItems: 'center',
    justifyContent: 'center',
    padding: Spacing.three,
  },
  dialog: { width: '100%', maxWidth: 360, maxHeight: '90%', borderRadius: Spacing.three, padding: Spacing.three },
});
