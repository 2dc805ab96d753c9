// "/user-book/[id]": a personal book's chapters (the folders of its import)
// opening and closing like folders, and its items; the item last read is
// marked and brought into view each time the screen comes back.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { FlatList, Pressable, StyleSheet, View } from 'react-native';
import { Stack, useFocusEffect, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { Fonts, Spacing, ThemedText, ms, usePlayAccent, useTheme } from '../platform/themeKit';
import { cancelIdleCallbackHandle, scheduleIdleCallback, stackOptions } from '../platform/navigation';
import { useConfirmDialog } from '../platform/ConfirmDialog';
import { userBookItemSubtitle } from '../xiangqi/importTree';
import {
  chapterPathKey,
  chapterPathPrefixes,
  userBookById,
  userBookCatalogRows,
  userBookCatalogTree,
  userBookItemHref,
  userBookItemsOf,
  type CatalogNode,
  type CatalogRow,
  type UserBookItem,
} from './userBooks';
import { useUserBooksStore } from './userBooksStore';
import { DialogTitle, NameFields, SetupModal } from './setupWidgets';

const INDENT = 18;

export function UserBookCatalogScreen({ bookId }: { bookId: string }) {
  const { t } = useTranslation();
  const router = useRouter();
  const restored = useUserBooksStore((s) => s._hasHydrated);
  const book = useUserBooksStore((s) => userBookById(s.books, bookId));
  const allItems = useUserBooksStore((s) => s.items);
  const lastItemId = useUserBooksStore((s) => s.lastItemByBook[bookId]);
  const removeItem = useUserBooksStore((s) => s.removeItem);
  const removeChapter = useUserBooksStore((s) => s.removeChapter);
  const items = useMemo(() => userBookItemsOf(allItems, bookId), [allItems, bookId]);
  const tree = useMemo(() => userBookCatalogTree(items), [items]);
  const lastItem = useMemo(() => items.find((i) => i.id === lastItemId), [items, lastItemId]);
  const lastPathKeys = useMemo(
    () => new Set(chapterPathPrefixes(lastItem?.chapterPath ?? []).map(chapterPathKey)),
    [lastItem],
  );
  const { confirm, dialog } = useConfirmDialog();

  const [open, setOpen] = useState<ReadonlySet<string>>(() => new Set());
  const [renaming, setRenaming] = useState(false);
  const rows = useMemo(() => userBookCatalogRows(tree, open), [tree, open]);
  const list = useRef<FlatList<CatalogRow>>(null);
  const [scrollTo, setScrollTo] = useState<string | null>(null);

  // Each focus opens the folders down to the last item read, then brings it into view.
  useFocusEffect(
    useCallback(() => {
      const item = lastItemId ? useUserBooksStore.getState().items.find((i) => i.id === lastItemId) : undefined;
      if (!item) return;
      const keys = chapterPathPrefixes(item.chapterPath ?? []).map(chapterPathKey);
      if (keys.length > 0) setOpen((o) => (keys.every((k) => o.has(k)) ? o : new Set([...o, ...keys])));
      setScrollTo(item.id);
    }, [lastItemId]),
  );
  const scrollHandles = useRef<{ idle: ReturnType<typeof scheduleIdleCallback> | null; frame: number }>({
    idle: null,
    frame: 0,
  });
  useEffect(() => {
    if (!scrollTo) return;
    const index = rows.findIndex((r) => r.kind === 'item' && r.item.id === scrollTo);
    if (index < 0) return;
    setScrollTo(null);
    const handles = scrollHandles.current;
    cancelIdleCallbackHandle(handles.idle);
    cancelAnimationFrame(handles.frame);
    handles.idle = scheduleIdleCallback(() => {
      handles.frame = requestAnimationFrame(() => {
        try {
          list.current?.scrollToIndex({ index, viewOffset: Spacing.two, animated: true });
        } catch {
          // not laid out yet: the list stays where it is
        }
      });
    });
  }, [rows, scrollTo]);
  useEffect(() => {
    const handles = scrollHandles.current;
    return () => {
      cancelIdleCallbackHandle(handles.idle);
      cancelAnimationFrame(handles.frame);
    };
  }, []);

  const afterDelete = () => {
    if (!useUserBooksStore.getState().items.some((i) => i.bookId === bookId) && router.canGoBack()) router.back();
  };
  const deleteFolder = async (node: CatalogNode) => {
    const yes = await confirm({
      title: t('userBook.deleteChapterConfirmTitle'),
      message: t('userBook.deleteChapterConfirmMessage', { title: node.title, count: node.itemCount }),
      confirmLabel: t('userBook.deleteChapter'),
      cancelLabel: t('boardSetup.saveCancel'),
    });
    if (!yes) return;
    removeChapter(bookId, node.path);
    afterDelete();
  };
  const deleteItem = async (item: UserBookItem) => {
    const yes = await confirm({
      title: t('userBook.deleteItemConfirmTitle'),
      message: t('userBook.deleteItemConfirmMessage', { title: item.title }),
      confirmLabel: t('userBook.deleteItem'),
      cancelLabel: t('boardSetup.saveCancel'),
    });
    if (!yes) return;
    removeItem(item.id);
    afterDelete();
  };
  const toggle = (node: CatalogNode) => {
    const key = chapterPathKey(node.path);
    setOpen((o) => {
      const next = new Set(o);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  };

  if (!restored) return <UserBookMessage title={t('library.myBooksTitle')} />;
  if (!book)
    return (
      <UserBookMessage title={t('library.myBooksTitle')} text={t('userBook.notFound')} testID="userBook.notFound" />
    );
  if (items.length === 0) return <UserBookMessage title={book.title} text={t('userBook.empty')} />;

  const topChapters = tree.children.length;
  const summary = [
    topChapters > 0 ? t('library.chapters', { count: topChapters }) : null,
    t('library.itemsBai', { count: items.length }),
  ]
    .filter(Boolean)
    .join(' · ');

  return (
    <View style={styles.fill} testID="userBook.catalog">
      <Stack.Screen options={stackOptions({ title: book.title }) as never} />
      <FlatList
        ref={list}
        data={rows}
        keyExtractor={(r) => (r.kind === 'folder' ? `f:${chapterPathKey(r.node.path)}` : `i:${r.item.id}`)}
        contentContainerStyle={styles.list}
        initialNumToRender={30}
        onScrollToIndexFailed={({ averageItemLength, index }) =>
          list.current?.scrollToOffset({ offset: averageItemLength * index, animated: false })
        }
        ListHeaderComponent={<RootCard title={book.title} summary={summary} onRename={() => setRenaming(true)} />}
        renderItem={({ item: row }) =>
          row.kind === 'folder' ? (
            <FolderRow
              row={row}
              marked={lastPathKeys.has(chapterPathKey(row.node.path))}
              onToggle={() => toggle(row.node)}
              onDelete={() => void deleteFolder(row.node)}
            />
          ) : (
            <ItemRow
              row={row}
              marked={row.item.id === lastItemId}
              onOpen={() => router.push(userBookItemHref(bookId, row.item.id) as never)}
              onDelete={() => void deleteItem(row.item)}
            />
          )
        }
      />
      {dialog}
      {renaming ? <RenameBookDialog bookId={bookId} title={book.title} onClose={() => setRenaming(false)} /> : null}
    </View>
  );
}

/** The book's title, changed by the user: an import names it after its file or folder, which may not be what they want. */
function RenameBookDialog({ bookId, title, onClose }: { bookId: string; title: string; onClose: () => void }) {
  const { t } = useTranslation();
  const [name, setName] = useState(title);
  const save = () => {
    if (!name.trim()) return;
    useUserBooksStore.getState().renameBook(bookId, name);
    onClose();
  };
  return (
    <SetupModal visible onClose={onClose} testID="userBookRename.dialog">
      <DialogTitle>{t('userBook.rename')}</DialogTitle>
      <NameFields
        value={name}
        onChangeText={setName}
        placeholder={t('boardSetup.saveNamePlaceholder')}
        onCancel={onClose}
        onSave={save}
        fieldTestID="userBookRename.field"
        saveTestID="userBookRename.save"
      />
    </SetupModal>
  );
}

/** The screen of a book that is not there (yet): its title and, once known, why. */
export function UserBookMessage({ title, text, testID }: { title: string; text?: string; testID?: string }) {
  return (
    <View style={[styles.fill, styles.center]} testID={testID}>
      <Stack.Screen options={stackOptions({ title }) as never} />
      {text ? <ThemedText>{text}</ThemedText> : null}
    </View>
  );
}

function RootCard({ title, summary, onRename }: { title: string; summary: string; onRename: () => void }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  return (
    <View
      style={[styles.root, { backgroundColor: theme.backgroundElement, borderColor: theme.backgroundSelected }]}
      testID="userBook.catalog.root"
    >
      <Ionicons name="library-outline" size={24} color={accent.primary} />
      <View style={styles.texts}>
        <ThemedText style={styles.rootTitle} numberOfLines={2}>
          {title}
        </ThemedText>
        <ThemedText type="small" themeColor="textSecondary">
          {summary}
        </ThemedText>
      </View>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={t('userBook.rename')}
        hitSlop={6}
        onPress={onRename}
        testID="userBookRename.open"
        style={({ pressed }) => [styles.delete, { opacity: pressed ? 0.5 : 1 }]}
      >
        <Ionicons name="create-outline" size={20} color={theme.textSecondary} />
      </Pressable>
    </View>
  );
}

function DeleteButton({ label, onPress, testID }: { label: string; onPress: () => void; testID: string }) {
  const theme = useTheme();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      hitSlop={6}
      onPress={onPress}
      testID={testID}
      style={({ pressed }) => [styles.delete, { opacity: pressed ? 0.5 : 1 }]}
    >
      <Ionicons name="trash-outline" size={18} color={theme.textSecondary} />
    </Pressable>
  );
}

function rowChrome(
  marked: boolean,
  depth: number,
  theme: ReturnType<typeof useTheme>,
  accent: { primary: string; surface: string },
) {
  return [
    styles.row,
    { marginLeft: depth * INDENT, borderColor: theme.backgroundSelected },
    marked && { backgroundColor: accent.surface, borderLeftWidth: 3, borderLeftColor: accent.primary },
  ];
}

function FolderRow({
  row,
  marked,
  onToggle,
  onDelete,
}: {
  row: Extract<CatalogRow, { kind: 'folder' }>;
  marked: boolean;
  onToggle: () => void;
  onDelete: () => void;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const key = chapterPathKey(row.node.path);
  return (
    <View style={rowChrome(marked, row.depth, theme, accent)}>
      <Pressable
        accessibilityRole="button"
        aria-expanded={row.open}
        onPress={onToggle}
        testID={`userBook.folder.${key}`}
        style={styles.rowMain}
      >
        <Ionicons name={row.open ? 'folder-open-outline' : 'folder-outline'} size={20} color={accent.primary} />
        <View style={styles.texts}>
          <ThemedText style={styles.rowTitle} numberOfLines={2}>
            {row.node.title}
          </ThemedText>
          <ThemedText type="small" themeColor="textSecondary">
            {t('library.itemsBai', { count: row.node.itemCount })}
          </ThemedText>
        </View>
        <ThemedText themeColor="textSecondary">{row.open ? '▼' : '›'}</ThemedText>
      </Pressable>
      <DeleteButton label={t('userBook.deleteChapter')} onPress={onDelete} testID={`userBook.folder.${key}.delete`} />
    </View>
  );
}

function ItemRow({
  row,
  marked,
  onOpen,
  onDelete,
}: {
  row: Extract<CatalogRow, { kind: 'item' }>;
  marked: boolean;
  onOpen: () => void;
  onDelete: () => void;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const subtitle = userBookItemSubtitle(row.item.gameInfo);
  return (
    <View style={rowChrome(marked, row.depth, theme, accent)}>
      <Pressable
        accessibilityRole="link"
        aria-current={marked || undefined}
        onPress={onOpen}
        testID={`userBook.item.${row.item.id}`}
        style={styles.rowMain}
      >
        <View style={[styles.number, { borderColor: accent.primary }, marked && { backgroundColor: accent.primary }]}>
          <ThemedText type="smallBold" style={{ color: marked ? accent.primaryFg : accent.primary }}>
            {row.number}
          </ThemedText>
        </View>
        <View style={styles.texts}>
          <ThemedText style={styles.rowTitle} numberOfLines={2}>
            {row.item.title}
          </ThemedText>
          {subtitle ? (
            <ThemedText type="small" themeColor="textSecondary" numberOfLines={1}>
              {subtitle}
            </ThemedText>
          ) : null}
        </View>
        <ThemedText themeColor="textSecondary">›</ThemedText>
      </Pressable>
      <DeleteButton
        label={t('userBook.deleteItem')}
        onPress={onDelete}
        testID={`userBook.item.${row.item.id}.delete`}
      />
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  center: { alignItems: 'center', justifyContent: 'center', padding: Spacing.four },
  list: { padding: Spacing.three, paddingBottom: Spacing.five },
  root: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.three,
    padding: Spacing.three,
    borderRadius: 14,
    borderWidth: 1,
    marginBottom: Spacing.two,
  },
  rootTitle: { fontFamily: Fonts.serif, fontSize: ms(20), lineHeight: ms(26), fontWeight: 700 },
  texts: { flex: 1, gap: 2 },
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    borderBottomWidth: StyleSheet.hairlineWidth,
  },
  rowMain: {
    flex: 1,
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.two,
    paddingVertical: Spacing.two,
    paddingHorizontal: Spacing.two,
  },
  rowTitle: { fontSize: ms(15), lineHeight: ms(20), fontWeight: 600 },
  number: {
    width: 28,
    height: 28,
    borderRadius: 14,
    borderWidth: 1,
    alignItems: 'center',
    justifyContent: 'center',
  },
  delete: { padding: Spacing.two },
});
