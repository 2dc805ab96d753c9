// The personal books on the home tab: one library row per book, newest first,
// each with its delete button.
import { useMemo } from 'react';
import { Pressable, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { Spacing, ThemedText, ms, useTheme } from '../platform/themeKit';
import { useConfirmDialog } from '../platform/ConfirmDialog';
import { LibraryRow } from '../content/LibraryRow';
import { userBookHref, type UserBook } from './userBooks';
import { useUserBooksStore } from './userBooksStore';

export function UserBookLibraryRows({ showHeading = true }: { showHeading?: boolean }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const restored = useUserBooksStore((s) => s._hasHydrated);
  const books = useUserBooksStore((s) => s.books);
  const items = useUserBooksStore((s) => s.items);
  const removeBook = useUserBooksStore((s) => s.removeBook);
  const { confirm, dialog } = useConfirmDialog();
  const counts = useMemo(() => {
    const map = new Map<string, number>();
    for (const item of items) map.set(item.bookId, (map.get(item.bookId) ?? 0) + 1);
    return map;
  }, [items]);

  if (!restored || books.length === 0) return null;

  const remove = async (book: UserBook) => {
    const yes = await confirm({
      title: t('userBook.deleteConfirmTitle'),
      message: t('userBook.deleteConfirmMessage', { title: book.title }),
      confirmLabel: t('userBook.delete'),
      cancelLabel: t('boardSetup.saveCancel'),
    });
    if (yes) removeBook(book.id);
  };

  return (
    <View style={styles.group} testID="home.userBooks">
      {showHeading ? (
        <ThemedText themeColor="textSecondary" style={styles.heading}>
          {t('library.myBooksTitle')}
        </ThemedText>
      ) : null}
      {books.map((book) => (
        <View key={book.id} style={styles.line}>
          <View style={styles.rowSlot}>
            <LibraryRow
              href={userBookHref(book.id)}
              accentKey="qtb"
              title={book.title}
              description={t('library.itemsBai', { count: counts.get(book.id) ?? 0 })}
              testID={`home.userBook.${book.id}`}
            />
          </View>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel={t('userBook.delete')}
            hitSlop={6}
            onPress={() => void remove(book)}
            testID={`home.userBook.${book.id}.delete`}
            style={({ pressed }) => [styles.delete, { opacity: pressed ? 0.5 : 1 }]}
          >
            <Ionicons name="trash-outline" size={20} color={theme.textSecondary} />
          </Pressable>
        </View>
      ))}
      {dialog}
    </View>
  );
}

const styles = StyleSheet.create({
  group: { gap: Spacing.two },
  heading: { fontSize: ms(13), fontWeight: 700, letterSpacing: 1 },
  line: { flexDirection: 'row', alignItems: 'center', gap: Spacing.one },
  rowSlot: { flex: 1 },
  delete: { padding: Spacing.two },
});
