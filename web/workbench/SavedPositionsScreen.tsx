// "/saved-positions": the saved positions in their tree of groups, opened in
// the editor, in play or in review; groups made, positions renamed, moved
// between groups and deleted.
import { useMemo, useRef, useState } from 'react';
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, View } from 'react-native';
import { Stack, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { useConfirmDialog } from '../platform/ConfirmDialog';
import {
  Fonts,
  MaxContentWidth,
  Spacing,
  ThemedText,
  WoodScreen,
  ms,
  usePlayAccent,
  useTheme,
} from '../platform/themeKit';
import {
  NEW_GROUP,
  collectGroupSubtreeIds,
  countTreeNodes,
  groupSavedPositions,
  type GroupPick,
  type SavedGroupView,
  type SavedPosition,
} from './savedPositions';
import { useSavedPositionsStore } from './savedPositionsStore';
import { editPositionHref, openPositionHref } from './positionLinks';
import { DialogTitle, GroupPickFields, ModalActions, NameFields, SetupModal } from './setupWidgets';

/** Positions a card shows at first and adds per "Show more". */
export const SAVED_PAGE_SIZE = 40;

type IconName = React.ComponentProps<typeof Ionicons>['name'];

type Dialog =
  | { kind: 'group'; parentId: string | null }
  | { kind: 'rename'; position: SavedPosition }
  | { kind: 'move'; position: SavedPosition };

type Actions = {
  onOpen: (p: SavedPosition) => void;
  onPlay: (p: SavedPosition) => void;
  onDialog: (d: Dialog) => void;
  onDeletePosition: (p: SavedPosition) => void;
  onDeleteGroup: (view: SavedGroupView) => void;
};

export function SavedPositionsScreen() {
  const { t } = useTranslation();
  const router = useRouter();
  const accent = usePlayAccent();
  const restored = useSavedPositionsStore((s) => s._hasHydrated);
  const groups = useSavedPositionsStore((s) => s.groups);
  const positions = useSavedPositionsStore((s) => s.positions);
  const { removeGroup, removePosition } = useSavedPositionsStore.getState();
  const ungroupedTitle = t('boardSetup.saveGroupUngrouped');
  const tree = useMemo(
    () => groupSavedPositions(groups, positions, ungroupedTitle),
    [groups, positions, ungroupedTitle],
  );
  const [dialog, setDialogValue] = useState<Dialog | null>(null);
  // Each opening starts a dialog afresh; closing keeps its content while it fades.
  const [opened, setOpened] = useState(0);
  const setDialog = (d: Dialog | null) => {
    if (d) setOpened((n) => n + 1);
    setDialogValue(d);
  };
  const { confirm, dialog: confirmDialog } = useConfirmDialog();

  const actions: Actions = {
    onOpen: (p) => router.push(editPositionHref(p.id) as never),
    onPlay: (p) =>
      router.push(
        openPositionHref({
          fen: p.fen,
          title: p.title,
          uciMoves: p.uciMoves,
          moveTree: p.moveTree,
          savedId: p.id,
        }) as never,
      ),
    onDialog: setDialog,
    onDeletePosition: async (p) => {
      const ok = await confirm({
        title: t('boardSetup.savedDeleteConfirmTitle'),
        message: t('boardSetup.savedDeleteConfirmMessage', { title: p.title }),
        confirmLabel: t('boardSetup.savedDelete'),
        cancelLabel: t('boardSetup.saveCancel'),
      });
      if (ok) removePosition(p.id);
    },
    onDeleteGroup: async (view) => {
      if (view.groupId === null) return;
      const below = collectGroupSubtreeIds(groups, view.groupId).length - 1;
      const ok = await confirm({
        title: t('boardSetup.groupDeleteConfirmTitle'),
        message:
          below > 0
            ? t('boardSetup.groupDeleteConfirmMessageWithChildren', { title: view.title, count: below })
            : t('boardSetup.groupDeleteConfirmMessage', { title: view.title }),
        confirmLabel: t('boardSetup.groupDelete'),
        cancelLabel: t('boardSetup.saveCancel'),
      });
      if (ok) removeGroup(view.groupId);
    },
  };

  let body: React.ReactNode;
  if (!restored) body = <ActivityIndicator size="large" style={{ flex: 1 }} />;
  else if (groups.length === 0 && positions.length === 0) {
    body = (
      <ThemedText themeColor="textSecondary" style={styles.empty} testID="saved-positions.empty">
        {t('boardSetup.savedEmpty')}
      </ThemedText>
    );
  } else {
    body = tree.map((view) => <SavedGroupNode key={view.groupId ?? 'ungrouped'} view={view} actions={actions} />);
  }

  return (
    <WoodScreen testID="aso.screen.saved-positions">
      <Stack.Screen options={{ title: t('boardSetup.savedTitle') }} />
      <ScrollView contentContainerStyle={styles.scroll}>
        <View style={styles.column}>
          <View style={styles.topRow}>
            <Pressable
              accessibilityRole="button"
              onPress={() => setDialog({ kind: 'group', parentId: null })}
              testID="saved-positions.add-group"
              style={({ pressed }) => [
                styles.pill,
                { borderColor: accent.primary, backgroundColor: accent.surface, opacity: pressed ? 0.7 : 1 },
              ]}
            >
              <Ionicons name="folder-outline" size={16} color={accent.primary} />
              <ThemedText style={[styles.pillLabel, { color: accent.primary }]}>{t('boardSetup.addGroup')}</ThemedText>
            </Pressable>
          </View>
          {body}
        </View>
      </ScrollView>
      <GroupDialog
        key={`group-${opened}`}
        dialog={dialog?.kind === 'group' ? dialog : null}
        onClose={() => setDialog(null)}
      />
      <RenameDialog
        key={`rename-${opened}`}
        position={dialog?.kind === 'rename' ? dialog.position : null}
        onClose={() => setDialog(null)}
      />
      <MoveDialog
        key={`move-${opened}`}
        position={dialog?.kind === 'move' ? dialog.position : null}
        onClose={() => setDialog(null)}
      />
      {confirmDialog}
    </WoodScreen>
  );
}

function subtitleOf(view: SavedGroupView, t: (k: string, o?: Record<string, unknown>) => string): string {
  const count = t('boardSetup.groupCount', { count: view.positions.length });
  return view.children.length ? `${count} · ${t('boardSetup.subgroupCount', { count: view.children.length })}` : count;
}

export function SavedGroupNode({ view, actions }: { view: SavedGroupView; actions: Actions }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const [shown, setShown] = useState(SAVED_PAGE_SIZE);
  const real = view.groupId !== null;
  const icon: IconName = !real ? 'file-tray-outline' : view.children.length ? 'folder' : 'folder-outline';
  const left = view.positions.length - shown;
  return (
    <View
      testID={`saved-group.${view.groupId ?? 'ungrouped'}`}
      style={[styles.card, { backgroundColor: theme.backgroundElement, borderColor: theme.backgroundSelected }]}
    >
      <View style={styles.cardHeader}>
        <Ionicons name={icon} size={22} color={real ? accent.primary : theme.textSecondary} />
        <View style={styles.cardTitles}>
          <ThemedText numberOfLines={1} style={styles.cardTitle}>
            {view.title}
          </ThemedText>
          <ThemedText themeColor="textSecondary" style={styles.cardSubtitle}>
            {subtitleOf(view, t)}
          </ThemedText>
        </View>
        {real ? (
          <IconButton
            icon="trash-outline"
            label={t('boardSetup.groupDelete')}
            onPress={() => actions.onDeleteGroup(view)}
          />
        ) : null}
      </View>
      {view.positions.length === 0 && view.children.length === 0 ? (
        <ThemedText themeColor="textSecondary">—</ThemedText>
      ) : null}
      {view.positions.slice(0, shown).map((p) => (
        <PositionRow key={p.id} position={p} actions={actions} />
      ))}
      {left > 0 ? (
        <Pressable
          accessibilityRole="button"
          onPress={() => setShown((n) => n + SAVED_PAGE_SIZE)}
          testID={`saved-more.${view.groupId ?? 'ungrouped'}`}
          style={({ pressed }) => [styles.more, { opacity: pressed ? 0.7 : 1 }]}
        >
          <ThemedText style={{ color: accent.primary }}>{t('boardSetup.savedShowMore', { count: left })}</ThemedText>
        </Pressable>
      ) : null}
      {view.children.length ? (
        <View style={[styles.rail, { borderLeftColor: accent.primary }]}>
          <ThemedText themeColor="textSecondary" type="smallBold">
            {t('boardSetup.subgroupsHeading')}
          </ThemedText>
          {view.children.map((child) => (
            <SavedGroupNode key={child.groupId ?? 'ungrouped'} view={child} actions={actions} />
          ))}
        </View>
      ) : null}
      {real ? (
        <Pressable
          accessibilityRole="button"
          onPress={() => actions.onDialog({ kind: 'group', parentId: view.groupId })}
          style={({ pressed }) => [styles.addSub, { borderColor: accent.primary, opacity: pressed ? 0.7 : 1 }]}
        >
          <Ionicons name="add" size={16} color={accent.primary} />
          <ThemedText style={{ color: accent.primary }}>{t('boardSetup.addSubgroup')}</ThemedText>
        </Pressable>
      ) : null}
    </View>
  );
}

function movesLine(p: SavedPosition, t: (k: string, o?: Record<string, unknown>) => string): string {
  const moves = p.uciMoves?.length ?? 0;
  if (p.moveTree?.length && countTreeNodes(p.moveTree) > moves) return t('boardSetup.savedMovesTree', { count: moves });
  if (moves > 0) return t('boardSetup.savedMoves', { count: moves });
  return t('boardSetup.savedLoad');
}

function PositionRow({ position, actions }: { position: SavedPosition; actions: Actions }) {
  const { t } = useTranslation();
  const theme = useTheme();
  return (
    <View style={[styles.row, { borderTopColor: theme.backgroundSelected }]} testID={`saved-position.${position.id}`}>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={`${t('boardSetup.savedLoad')}: ${position.title}`}
        onPress={() => actions.onOpen(position)}
        style={({ pressed }) => [styles.rowMain, { opacity: pressed ? 0.7 : 1 }]}
      >
        <ThemedText numberOfLines={1} style={styles.rowTitle}>
          {position.title}
        </ThemedText>
        <ThemedText themeColor="textSecondary" style={styles.rowSubtitle}>
          {movesLine(position, t)}
        </ThemedText>
      </Pressable>
      <IconButton icon="play" label={t('boardSetup.savedPlay')} onPress={() => actions.onPlay(position)} accent />
      <IconButton
        icon="folder-outline"
        label={t('boardSetup.savedChangeGroup')}
        onPress={() => actions.onDialog({ kind: 'move', position })}
      />
      <IconButton
        icon="create-outline"
        label={t('boardSetup.savedRename')}
        onPress={() => actions.onDialog({ kind: 'rename', position })}
      />
      <IconButton
        icon="trash-outline"
        label={t('boardSetup.savedDelete')}
        onPress={() => actions.onDeletePosition(position)}
      />
    </View>
  );
}

function IconButton(props: { icon: IconName; label: string; onPress: () => void; accent?: boolean }) {
  const theme = useTheme();
  const accent = usePlayAccent();
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={props.label}
      onPress={props.onPress}
      hitSlop={4}
      style={({ pressed }) => [styles.iconButton, { opacity: pressed ? 0.5 : 1 }]}
    >
      <Ionicons name={props.icon} size={20} color={props.accent ? accent.primary : theme.text} />
    </Pressable>
  );
}

/** The last value that was not null, so that a closing dialog keeps its content while it fades. */
function useLastShown<T>(value: T | null): T | null {
  const last = useRef(value);
  if (value !== null) last.current = value;
  return last.current;
}

function GroupDialog(props: { dialog: { parentId: string | null } | null; onClose: () => void }) {
  const { t } = useTranslation();
  const [name, setName] = useState('');
  const parentId = useLastShown(props.dialog)?.parentId ?? null;
  const parent = useSavedPositionsStore((s) => (parentId ? s.groups.find((g) => g.id === parentId) : undefined));
  const close = props.onClose;
  const save = () => {
    const created = useSavedPositionsStore.getState().createGroup(name, Date.now(), parentId);
    if (created) close();
  };
  const sub = parentId !== null;
  return (
    <SetupModal visible={!!props.dialog} onClose={close} testID="saved-positions.group-dialog">
      <DialogTitle>{sub ? t('boardSetup.addSubgroup') : t('boardSetup.addGroup')}</DialogTitle>
      {sub ? (
        <ThemedText themeColor="textSecondary">
          {t('boardSetup.addSubgroupUnder', { title: parent?.title ?? '—' })}
        </ThemedText>
      ) : null}
      <NameFields
        value={name}
        onChangeText={setName}
        placeholder={sub ? t('boardSetup.saveSubgroupNamePlaceholder') : t('boardSetup.saveGroupNamePlaceholder')}
        onCancel={close}
        onSave={save}
        fieldTestID="saved-positions.group-name"
        saveTestID="saved-positions.group-save"
      />
    </SetupModal>
  );
}

function RenameDialog(props: { position: SavedPosition | null; onClose: () => void }) {
  const { t } = useTranslation();
  const position = useLastShown(props.position);
  const [name, setName] = useState<string | null>(null);
  const value = name ?? position?.title ?? '';
  const close = props.onClose;
  const save = () => {
    if (!position || !value.trim()) return;
    useSavedPositionsStore.getState().renamePosition(position.id, value.trim(), Date.now());
    close();
  };
  return (
    <SetupModal visible={!!props.position} onClose={close}>
      <DialogTitle>{t('boardSetup.savedRename')}</DialogTitle>
      <NameFields
        value={value}
        onChangeText={setName}
        placeholder={t('boardSetup.saveNamePlaceholder')}
        onCancel={close}
        onSave={save}
      />
    </SetupModal>
  );
}

function MoveDialog(props: { position: SavedPosition | null; onClose: () => void }) {
  const { t } = useTranslation();
  const position = useLastShown(props.position);
  const groups = useSavedPositionsStore((s) => s.groups);
  const [pick, setPick] = useState<{ value: GroupPick } | null>(null);
  const [newName, setNewName] = useState('');
  const value = pick ? pick.value : (position?.groupId ?? null);
  const close = props.onClose;
  const save = () => {
    if (!position) return;
    const store = useSavedPositionsStore.getState();
    const now = Date.now();
    let target = value;
    if (value === NEW_GROUP) {
      const created = store.createGroup(newName, now);
      if (!created) return;
      target = created.id;
    }
    store.setPositionGroup(position.id, target, now);
    close();
  };
  return (
    <SetupModal visible={!!props.position} onClose={close}>
      <DialogTitle>{t('boardSetup.savedChangeGroup')}</DialogTitle>
      <ThemedText themeColor="textSecondary" type="smallBold">
        {t('boardSetup.saveGroupLabel')}
      </ThemedText>
      <GroupPickFields
        groups={groups}
        value={value}
        newGroupName={newName}
        onChange={(v) => setPick({ value: v })}
        onChangeNewGroupName={setNewName}
      />
      <ModalActions
        onCancel={close}
        primaryLabel={t('boardSetup.saveConfirm')}
        onPrimary={save}
        primaryDisabled={value === NEW_GROUP && !newName.trim()}
      />
    </SetupModal>
  );
}

const styles = StyleSheet.create({
  scroll: { padding: Spacing.three, alignItems: 'center' },
  column: { width: '100%', maxWidth: MaxContentWidth, gap: Spacing.three },
  topRow: { flexDirection: 'row', justifyContent: 'flex-end' },
  pill: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.one,
    borderWidth: 1,
    borderRadius: 999,
    paddingVertical: Spacing.one,
    paddingHorizontal: Spacing.three,
  },
  pillLabel: { fontSize: ms(14), fontWeight: 600 },
  empty: { textAlign: 'center', padding: Spacing.four, fontSize: ms(15) },
  card: { borderWidth: 1, borderRadius: 14, padding: Spacing.three, gap: Spacing.two },
  cardHeader: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two },
  cardTitles: { flex: 1 },
  cardTitle: { fontSize: ms(16), fontWeight: 700 },
  cardSubtitle: { fontSize: ms(13) },
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.one,
    borderTopWidth: StyleSheet.hairlineWidth,
    paddingTop: Spacing.two,
  },
  rowMain: { flex: 1, gap: 2 },
  rowTitle: { fontFamily: Fonts.serif, fontSize: ms(16) },
  rowSubtitle: { fontSize: ms(13) },
  iconButton: { padding: Spacing.one },
  more: { alignSelf: 'flex-start', paddingVertical: Spacing.one },
  rail: { borderLeftWidth: 2, paddingLeft: Spacing.two, gap: Spacing.two },
  addSub: {
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'center',
    gap: Spacing.one,
    borderWidth: 1,
    borderStyle: 'dashed',
    borderRadius: 10,
    paddingVertical: Spacing.two,
  },
});
