// "/add-book": one pick of files or of a folder becomes one personal book, and
// the screen gives way to that book's catalogue.
import type { ComponentProps } from 'react';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, View } from 'react-native';
import { Stack, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { MaxContentWidth, Spacing, ThemedText, ms, usePlayAccent, useTheme } from '../platform/themeKit';
import { stackOptions } from '../platform/navigation';
import { useBookImport } from './useBookImport';
import { userBookHref, type UserBook } from './userBooks';
import { ERROR_RED } from '../platform/colors';

export function AddBookScreen() {
  const { t } = useTranslation();
  const router = useRouter();
  const theme = useTheme();
  const { notice, busy, progress, pickFiles, pickFolder } = useBookImport();

  const open = (book: UserBook | undefined) => {
    if (book) router.replace(userBookHref(book.id) as never);
  };

  return (
    <View style={styles.fill} testID="userBook.add">
      <Stack.Screen options={stackOptions({ title: t('userBook.addTitle') }) as never} />
      <ScrollView contentContainerStyle={styles.scroll}>
        <View style={styles.column}>
          <ThemedText themeColor="textSecondary" style={styles.hint}>
            {t('userBook.hint')}
          </ThemedText>
          <PickButton
            icon="document-outline"
            label={t('boardSetup.fenImportFile')}
            disabled={busy}
            testID="userBook.add.files"
            onPress={() => void pickFiles().then(open)}
          />
          <PickButton
            icon="folder-open-outline"
            label={t('boardSetup.fenImportFolder')}
            disabled={busy}
            testID="userBook.add.folder"
            onPress={() => void pickFolder().then(open)}
          />
          {busy ? (
            <View style={styles.busy} testID="userBook.add.busy">
              <ActivityIndicator color={theme.text} />
              <ThemedText themeColor="textSecondary" testID="userBook.add.progress">
                {progress ? t('userBook.importingProgress', progress) : t('userBook.importing')}
              </ThemedText>
            </View>
          ) : null}
          {notice ? (
            <ThemedText style={styles.notice} testID="userBook.add.notice" accessibilityRole="alert">
              {notice}
            </ThemedText>
          ) : null}
        </View>
      </ScrollView>
    </View>
  );
}

function PickButton({
  icon,
  label,
  disabled,
  testID,
  onPress,
}: {
  icon: ComponentProps<typeof Ionicons>['name'];
  label: string;
  disabled: boolean;
  testID: string;
  onPress: () => void;
}) {
  const accent = usePlayAccent();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      aria-disabled={disabled}
      disabled={disabled}
      onPress={onPress}
      testID={testID}
      style={({ pressed }) => [
        styles.button,
        { backgroundColor: pressed ? accent.primaryPressed : accent.primary, opacity: disabled ? 0.4 : 1 },
      ]}
    >
      <Ionicons name={icon} size={20} color={accent.primaryFg} />
      <ThemedText style={[styles.buttonText, { color: accent.primaryFg }]}>{label}</ThemedText>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  scroll: { padding: Spacing.three, alignItems: 'center' },
  column: { width: '100%', maxWidth: MaxContentWidth, gap: Spacing.three },
  hint: { fontSize: ms(14), lineHeight: ms(21) },
  button: {
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'center',
    gap: Spacing.two,
    paddingVertical: Spacing.three,
    borderRadius: 12,
  },
  buttonText: { fontSize: ms(16), fontWeight: 700 },
  busy: { flexDirection: 'row', alignItems: 'center', justifyContent: 'center', gap: Spacing.two },
  notice: { color: ERROR_RED, textAlign: 'center' },
});
