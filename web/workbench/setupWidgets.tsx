// The small pieces the workbench dialogs and tool bars are made of: the modal
// card, its row of buttons, the group picker and the wooden tool button.
import type { ReactNode } from 'react';
import { Modal, Pressable, ScrollView, StyleSheet, TextInput, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import {
  Fonts,
  Spacing,
  ThemedText,
  ms,
  useBoardPalette,
  usePlayAccent,
  useTheme,
  woodControlChrome,
} from '../platform/themeKit';
import { NEW_GROUP, flattenGroupsForPick, type GroupPick, type SavedGroup } from './savedPositions';

type IconName = React.ComponentProps<typeof Ionicons>['name'];

/** The modal card of the setup dialogs; pressing the dimmed backdrop closes it. */
export function SetupModal(props: {
  visible: boolean;
  onClose: () => void;
  wide?: boolean;
  children: ReactNode;
  testID?: string;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  return (
    <Modal transparent animationType="fade" visible={props.visible} onRequestClose={props.onClose}>
      <View style={styles.modalRoot}>
        <Pressable
          style={[StyleSheet.absoluteFill, styles.backdrop]}
          accessibilityRole="button"
          accessibilityLabel={t('boardSetup.saveCancel')}
          onPress={props.onClose}
        />
        <View
          testID={props.testID}
          style={[styles.card, { backgroundColor: theme.background, maxWidth: props.wide ? 720 : 360 }]}
        >
          {props.children}
        </View>
      </View>
    </Modal>
  );
}

/** "Cancel" and a slightly wider primary button. */
export function ModalActions(props: {
  onCancel: () => void;
  primaryLabel: string;
  onPrimary: () => void;
  primaryDisabled?: boolean;
  primaryTestID?: string;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const disabled = !!props.primaryDisabled;
  return (
    <View style={styles.actions}>
      <Pressable
        accessibilityRole="button"
        onPress={props.onCancel}
        style={({ pressed }) => [
          styles.actionButton,
          { backgroundColor: theme.backgroundElement, opacity: pressed ? 0.7 : 1 },
        ]}
      >
        <ThemedText style={styles.actionLabel}>{t('boardSetup.saveCancel')}</ThemedText>
      </Pressable>
      <Pressable
        accessibilityRole="button"
        accessibilityState={{ disabled }}
        disabled={disabled}
        onPress={props.onPrimary}
        testID={props.primaryTestID}
        style={({ pressed }) => [
          styles.actionButton,
          styles.primary,
          { backgroundColor: pressed ? accent.primaryPressed : accent.primary, opacity: disabled ? 0.4 : 1 },
        ]}
      >
        <ThemedText style={[styles.actionLabel, styles.primaryLabel, { color: accent.primaryFg }]}>
          {props.primaryLabel}
        </ThemedText>
      </Pressable>
    </View>
  );
}

/** A text field in the dialogs' style. */
export function DialogTextField(props: {
  value: string;
  onChangeText: (text: string) => void;
  placeholder: string;
  autoFocus?: boolean;
  testID?: string;
}) {
  const theme = useTheme();
  return (
    <TextInput
      value={props.value}
      onChangeText={props.onChangeText}
      placeholder={props.placeholder}
      placeholderTextColor={theme.textSecondary}
      autoFocus={props.autoFocus}
      accessibilityLabel={props.placeholder}
      testID={props.testID}
      style={[
        styles.input,
        { color: theme.text, borderColor: theme.backgroundSelected, backgroundColor: theme.backgroundElement },
      ]}
    />
  );
}

/** A name field with "Cancel" and "Save", saving only a name that is not blank. */
export function NameFields(props: {
  value: string;
  onChangeText: (text: string) => void;
  placeholder: string;
  onCancel: () => void;
  onSave: () => void;
  fieldTestID?: string;
  saveTestID?: string;
}) {
  const { t } = useTranslation();
  return (
    <>
      <DialogTextField
        value={props.value}
        onChangeText={props.onChangeText}
        placeholder={props.placeholder}
        autoFocus
        testID={props.fieldTestID}
      />
      <ModalActions
        onCancel={props.onCancel}
        primaryLabel={t('boardSetup.saveConfirm')}
        onPrimary={props.onSave}
        primaryDisabled={!props.value.trim()}
        primaryTestID={props.saveTestID}
      />
    </>
  );
}

export function DialogTitle({ children }: { children: ReactNode }) {
  return <ThemedText style={styles.title}>{children}</ThemedText>;
}

/** Ungrouped, every group as a tree, and "New group" with its name field. */
export function GroupPickFields(props: {
  groups: readonly SavedGroup[];
  value: GroupPick;
  newGroupName: string;
  onChange: (pick: GroupPick) => void;
  onChangeNewGroupName: (name: string) => void;
}) {
  const { t } = useTranslation();
  const accent = usePlayAccent();
  const rows = flattenGroupsForPick(props.groups);
  const row = (key: string, pick: GroupPick, label: string, icon: IconName, depth = 0) => {
    const picked = props.value === pick;
    return (
      <Pressable
        key={key}
        accessibilityRole="radio"
        accessibilityLabel={label}
        accessibilityState={{ checked: picked }}
        onPress={() => props.onChange(pick)}
        testID={`group-pick.${key}`}
        style={({ pressed }) => [
          styles.pickRow,
          { marginLeft: depth * Spacing.three, opacity: pressed ? 0.7 : 1 },
          picked && { backgroundColor: accent.surface, borderColor: accent.primary },
        ]}
      >
        {depth > 0 ? <View style={[styles.nestBar, { backgroundColor: accent.primary }]} /> : null}
        <Ionicons name={icon} size={18} color={accent.primary} />
        <ThemedText numberOfLines={1} style={styles.pickLabel}>
          {label}
        </ThemedText>
        {picked ? <Ionicons name="checkmark" size={18} color={accent.primary} /> : null}
      </Pressable>
    );
  };
  return (
    <View style={styles.pickFields}>
      <ScrollView style={styles.pickList} showsVerticalScrollIndicator={rows.length > 6}>
        {row('ungrouped', null, t('boardSetup.saveGroupUngrouped'), 'file-tray-outline')}
        {rows.map(({ group, depth }) =>
          row(group.id, group.id, group.title, depth === 0 ? 'folder' : 'folder-outline', depth),
        )}
        {row(NEW_GROUP, NEW_GROUP, t('boardSetup.saveGroupNew'), 'add-circle-outline')}
      </ScrollView>
      {props.value === NEW_GROUP ? (
        <DialogTextField
          value={props.newGroupName}
          onChangeText={props.onChangeNewGroupName}
          placeholder={t('boardSetup.saveGroupNamePlaceholder')}
          testID="group-pick.new-name"
        />
      ) : null}
    </View>
  );
}

/** A wooden square button of the tool bars. */
export function ToolButton(props: {
  icon: IconName;
  label: string;
  onPress: () => void;
  active?: boolean;
  testID?: string;
}) {
  const palette = useBoardPalette();
  const chrome = woodControlChrome(palette, !!props.active);
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={props.label}
      accessibilityState={{ selected: !!props.active }}
      onPress={props.onPress}
      testID={props.testID}
      style={({ pressed }) => [
        styles.tool,
        {
          backgroundColor: chrome.backgroundColor,
          borderColor: chrome.borderColor,
          borderWidth: props.active ? 1.5 : 1,
          opacity: pressed ? 0.7 : 1,
        },
      ]}
    >
      <Ionicons name={props.icon} size={20} color={chrome.color} />
    </Pressable>
  );
}

const styles = StyleSheet.create({
  modalRoot: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: Spacing.four },
  backdrop: { backgroundColor: 'rgba(0,0,0,0.45)' },
  card: { width: '100%', borderRadius: 16, padding: Spacing.four, gap: Spacing.three },
  title: { fontSize: ms(18), fontWeight: 700, fontFamily: Fonts.rounded },
  actions: { flexDirection: 'row', gap: Spacing.two },
  actionButton: { flex: 1, height: 46, borderRadius: 12, alignItems: 'center', justifyContent: 'center' },
  primary: { flex: 1.2 },
  actionLabel: { fontSize: ms(15), fontWeight: 600 },
  primaryLabel: { fontWeight: 700 },
  input: {
    height: 44,
    borderWidth: 1,
    borderRadius: 10,
    paddingHorizontal: Spacing.two,
    fontSize: ms(15),
  },
  pickFields: { gap: Spacing.two },
  pickList: { maxHeight: 280 },
  pickRow: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.two,
    paddingVertical: Spacing.two,
    paddingHorizontal: Spacing.two,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: 'transparent',
    marginBottom: Spacing.half,
  },
  nestBar: { width: 2, alignSelf: 'stretch', borderRadius: 1 },
  pickLabel: { flex: 1, fontSize: ms(15) },
  tool: { width: 44, height: 44, borderRadius: 12, alignItems: 'center', justifyContent: 'center' },
});
