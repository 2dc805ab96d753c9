// "/board-setup": arrange a position by hand (or from a photo), check it,
// save it among the saved positions, and play or review from it.
import { useCallback, useRef } from 'react';
import { Pressable, ScrollView, StyleSheet, View, useWindowDimensions } from 'react-native';
import { Stack, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { Spacing, ThemedText, WoodScreen, ms, usePlayAccent, useTheme } from '../platform/themeKit';
import { TourHelpButton } from '../platform/FeatureTour';
import { SegmentedControl } from '../platform/SegmentedControl';
import { PIECES, initialBoard, type Board, type PieceType, type Side } from '../xiangqi';
import { XiangqiBoard } from '../board/XiangqiBoard';
import { PieceTray } from '../board/PieceTray';
import { ShareBoardButton, useBoardShare } from '../board/boardShare';
import { cucViewerBoardSize, isWideViewerLayout, playBoardSize } from '../board/boardSizing';
import { boardWithKingsOnly, setupFen, validateSetup } from './boardEditor';
import { useBoardEditor, type BoardEditor } from './useBoardEditor';
import { useSavedPositionForm, type SavedPositionForm } from './useSavedPositionForm';
import { useSavedPositionsStore } from './savedPositionsStore';
import { openPositionHref } from './positionLinks';
import { useBoardSetupPhoto } from './boardSetupPhoto';
import { DialogTextField, DialogTitle, GroupPickFields, ModalActions, SetupModal, ToolButton } from './setupWidgets';
import { NEW_GROUP, type SavedGroup } from './savedPositions';

export const BOARD_SETUP_TEST_IDS = {
  screen: 'aso.screen.board-setup',
  error: 'board-setup.error',
  save: 'board-setup.save',
  play: 'board-setup.play',
  saveName: 'board-setup.save-name',
  saveConfirm: 'board-setup.save-confirm',
} as const;

// The stack header, and the padding around the board in each layout.
const HEADER_HEIGHT = 64;

type ToolIcon = Parameters<typeof ToolButton>[0]['icon'];
const BOARD_PADDING = 2 * Spacing.two;

export function BoardSetupScreen({ id }: { id?: string }) {
  const { t } = useTranslation();
  const router = useRouter();
  const theme = useTheme();
  const accent = usePlayAccent();
  const { width, height } = useWindowDimensions();
  const wide = isWideViewerLayout(width);

  // The editor reports edits to the form, and the form replaces the editor's
  // board when it loads a saved position: the first link goes through a ref.
  const invalidate = useRef<() => void>(() => {});
  const editor = useBoardEditor({ onBoardEdited: () => invalidate.current() });
  const form = useSavedPositionForm({
    board: editor.board,
    sideToMove: editor.sideToMove,
    loadId: id,
    replaceBoard: editor.replaceBoard,
    setErrorCode: editor.setErrorCode,
  });
  invalidate.current = form.invalidateMoves;
  const groups = useSavedPositionsStore((s) => s.groups);

  const { replaceBoard } = editor;
  const { clearEditing } = form;
  const takeBoard = useCallback(
    (board: Board) => {
      replaceBoard(board);
      clearEditing();
    },
    [replaceBoard, clearEditing],
  );
  const photo = useBoardSetupPhoto(takeBoard);

  const title = form.editingTitle?.trim() || t('boardSetup.title');
  const share = useBoardShare('board_setup');
  const shareBoard = () =>
    share.share(
      <XiangqiBoard board={editor.board} size={360} flipped={editor.flipped} mirrored={editor.mirrored} />,
      title,
    );

  const playFromHere = () => {
    const code = validateSetup(editor.board, editor.sideToMove);
    const fen = code ? null : setupFen(editor.board, editor.sideToMove);
    if (code || !fen) {
      editor.setErrorCode(code ?? 'both_in_check');
      return;
    }
    router.push(
      openPositionHref({
        fen,
        title: form.editingTitle?.trim() || t('boardSetup.playTitle'),
        uciMoves: form.editingUciMoves,
        moveTree: form.editingMoveTree,
        savedId: form.editingId,
      }) as never,
    );
  };

  const boardSize = wide
    ? cucViewerBoardSize({
        windowWidth: width,
        windowHeight: height,
        headerHeight: HEADER_HEIGHT,
        bottomChrome: BOARD_PADDING,
        slotWidth: 0,
        slotHeight: 0,
        wide: true,
      })
    : playBoardSize(width, height, HEADER_HEIGHT, BOARD_PADDING);

  const boardView = (
    <XiangqiBoard
      board={editor.board}
      size={boardSize}
      flipped={editor.flipped}
      mirrored={editor.mirrored}
      interactive
      onSquarePress={editor.onSquarePress}
      selectedSquare={editor.selectedSquare}
      legalTargetSquares={editor.legalTargetSquares}
      testID="aso.board"
    />
  );
  // A board from "Starting position", "Clear board" or a photo is a new
  // position: the link to a saved one goes with it.
  const tools: { key: string; icon: ToolIcon; label: string; onPress: () => void; active?: boolean }[] = [
    {
      key: 'reset',
      icon: 'grid-outline',
      label: t('boardSetup.resetInitial'),
      onPress: () => takeBoard(initialBoard()),
    },
    {
      key: 'clear',
      icon: 'trash-outline',
      label: t('boardSetup.clearBoard'),
      onPress: () => takeBoard(boardWithKingsOnly()),
    },
    {
      key: 'flip',
      icon: 'swap-vertical-outline',
      label: t('boardSetup.flipBoard'),
      onPress: editor.toggleFlipped,
      active: editor.flipped,
    },
    {
      key: 'mirror',
      icon: 'swap-horizontal-outline',
      label: t('boardSetup.mirrorBoard'),
      onPress: editor.toggleMirrored,
      active: editor.mirrored,
    },
    {
      key: 'erase',
      icon: 'backspace-outline',
      label: t('boardSetup.erase'),
      onPress: editor.onErasePress,
      active: editor.erasing,
    },
  ];
  if (photo.open)
    tools.push({ key: 'photo', icon: 'camera-outline', label: t('boardSetup.recognize.title'), onPress: photo.open });
  const toolBar = (
    <View style={styles.toolBar}>
      {tools.map(({ key, ...tool }) => (
        <ToolButton key={key} {...tool} testID={`board-setup.${key}`} />
      ))}
    </View>
  );
  const trays = (['red', 'black'] as const).map((side) => <Tray key={side} side={side} editor={editor} large={wide} />);
  const sideToMove = (
    <View style={styles.sideToMove} testID="board-setup.sideToMove">
      <ThemedText type="smallBold" themeColor="textSecondary">
        {t('boardSetup.sideToMove')}
      </ThemedText>
      <SegmentedControl<Side>
        segments={[
          { value: 'red', label: t('boardSetup.redToMove'), testID: 'board-setup.sideToMove.red' },
          { value: 'black', label: t('boardSetup.blackToMove'), testID: 'board-setup.sideToMove.black' },
        ]}
        selected={editor.sideToMove}
        onSelect={editor.setSideToMove}
        labelSize={14}
      />
    </View>
  );
  const errorBox = editor.errorCode ? (
    <ErrorBox text={t(`boardSetup.errors.${editor.errorCode}`)} />
  ) : form.savedTitle ? (
    <View
      accessibilityRole="alert"
      testID="board-setup.saved"
      style={[styles.errorBox, { backgroundColor: theme.backgroundElement }]}
    >
      <Ionicons name="checkmark-circle" size={18} color={accent.primary} />
      <ThemedText style={styles.errorText}>{t('boardSetup.savedNotice', { title: form.savedTitle })}</ThemedText>
    </View>
  ) : null;
  const actions = (
    <SetupActions wide={wide} editing={!!form.editingId} onSave={form.openSaveModal} onPlay={playFromHere} />
  );

  return (
    <WoodScreen testID={BOARD_SETUP_TEST_IDS.screen}>
      <Stack.Screen
        options={{
          title: t('boardSetup.title'),
          headerRight: () => (
            <View style={styles.headerButtons}>
              <ShareBoardButton onShare={shareBoard} busy={share.busy} testID="board-setup.share" />
              <TourHelpButton label={t('tour.help')} onPress={() => {}} />
            </View>
          ),
        }}
      />
      {share.card}
      {wide ? (
        <View style={styles.wideRow}>
          <View style={styles.wideBoard}>{boardView}</View>
          <View style={styles.side}>
            <ScrollView style={styles.sideScroll} contentContainerStyle={styles.sideScrollContent}>
              {errorBox}
            </ScrollView>
            <View style={[styles.sideBottom, { borderTopColor: 'rgba(0,0,0,0.15)' }]}>
              {trays}
              {toolBar}
              {sideToMove}
              {actions}
            </View>
          </View>
        </View>
      ) : (
        <ScrollView contentContainerStyle={styles.column}>
          <View style={[styles.columnInner, { width: boardSize }]}>
            {boardView}
            {toolBar}
            {sideToMove}
            {trays}
            {errorBox}
            {actions}
          </View>
        </ScrollView>
      )}
      <SavePositionModal form={form} groups={groups} />
      {photo.dialog}
    </WoodScreen>
  );
}

function Tray({ side, editor, large }: { side: Side; editor: BoardEditor; large: boolean }) {
  const { onTrayPress, trayPiece } = editor;
  const onPressPiece = useCallback((type: PieceType) => onTrayPress(PIECES[side][type]), [onTrayPress, side]);
  return (
    <PieceTray
      side={side}
      remaining={editor.remaining[side]}
      selectedPiece={trayPiece?.side === side ? trayPiece.type : null}
      onPressPiece={onPressPiece}
      large={large}
    />
  );
}

function ErrorBox({ text }: { text: string }) {
  const theme = useTheme();
  return (
    <View
      accessibilityRole="alert"
      testID={BOARD_SETUP_TEST_IDS.error}
      style={[styles.errorBox, { backgroundColor: theme.backgroundElement }]}
    >
      <Ionicons name="warning-outline" size={18} color={theme.text} />
      <ThemedText style={styles.errorText}>{text}</ThemedText>
    </View>
  );
}

function SetupActions(props: { wide: boolean; editing: boolean; onSave: () => void; onPlay: () => void }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = usePlayAccent();
  const saveLabel = props.editing ? t('boardSetup.saveUpdate') : t('boardSetup.save');
  const playLabel = t('boardSetup.confirm');
  return (
    <View style={props.wide ? styles.actionsColumn : styles.actionsRow}>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={saveLabel}
        onPress={props.onSave}
        testID={BOARD_SETUP_TEST_IDS.save}
        style={({ pressed }) => [
          styles.action,
          styles.secondary,
          { backgroundColor: theme.backgroundElement, borderColor: accent.border, opacity: pressed ? 0.7 : 1 },
        ]}
      >
        <Ionicons name={props.editing ? 'bookmark' : 'bookmark-outline'} size={18} color={accent.primary} />
        <ThemedText style={[styles.secondaryLabel, { color: accent.primary }]}>{saveLabel}</ThemedText>
      </Pressable>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={playLabel}
        onPress={props.onPlay}
        testID={BOARD_SETUP_TEST_IDS.play}
        style={({ pressed }) => [
          styles.action,
          !props.wide && styles.primaryNarrow,
          { backgroundColor: pressed ? accent.primaryPressed : accent.primary },
        ]}
      >
        <ThemedText style={[styles.primaryLabel, { color: accent.primaryFg }]}>{playLabel}</ThemedText>
        <Ionicons name="arrow-forward" size={20} color={accent.primaryFg} />
      </Pressable>
    </View>
  );
}

export function SavePositionModal({ form, groups }: { form: SavedPositionForm; groups: readonly SavedGroup[] }) {
  const { t } = useTranslation();
  const blank = !form.saveName.trim() || (form.groupPick === NEW_GROUP && !form.newGroupName.trim());
  return (
    <SetupModal visible={form.saveOpen} onClose={form.closeSaveModal} testID="board-setup.save-dialog">
      <DialogTitle>{form.editingId ? t('boardSetup.saveUpdate') : t('boardSetup.save')}</DialogTitle>
      <DialogTextField
        value={form.saveName}
        onChangeText={form.setSaveName}
        placeholder={t('boardSetup.saveNamePlaceholder')}
        autoFocus
        testID={BOARD_SETUP_TEST_IDS.saveName}
      />
      <ThemedText themeColor="textSecondary" type="smallBold">
        {t('boardSetup.saveGroupLabel')}
      </ThemedText>
      <GroupPickFields
        groups={groups}
        value={form.groupPick}
        newGroupName={form.newGroupName}
        onChange={form.setGroupPick}
        onChangeNewGroupName={form.setNewGroupName}
      />
      <ModalActions
        onCancel={form.closeSaveModal}
        primaryLabel={t('boardSetup.saveConfirm')}
        onPrimary={form.confirmSave}
        primaryDisabled={blank}
        primaryTestID={BOARD_SETUP_TEST_IDS.saveConfirm}
      />
    </SetupModal>
  );
}

const styles = StyleSheet.create({
  headerButtons: { flexDirection: 'row', alignItems: 'center', gap: Spacing.two, paddingRight: Spacing.two },
  column: { alignItems: 'center', paddingVertical: Spacing.two, paddingHorizontal: Spacing.two },
  columnInner: { gap: Spacing.three, maxWidth: '100%' },
  wideRow: { flex: 1, flexDirection: 'row', padding: Spacing.two, gap: Spacing.three },
  wideBoard: { flex: 1, alignItems: 'center', justifyContent: 'flex-start' },
  sideToMove: { flexDirection: 'row', alignItems: 'center', justifyContent: 'center', gap: Spacing.two },
  side: { minWidth: 280, maxWidth: 480, flexBasis: 380, flexShrink: 1 },
  sideScroll: { flex: 1 },
  sideScrollContent: { paddingBottom: Spacing.two },
  sideBottom: { borderTopWidth: StyleSheet.hairlineWidth, paddingTop: Spacing.three, gap: Spacing.three },
  toolBar: { flexDirection: 'row', flexWrap: 'wrap', justifyContent: 'center', gap: Spacing.two },
  errorBox: {
    flexDirection: 'row',
    alignItems: 'flex-start',
    gap: Spacing.two,
    borderRadius: 12,
    padding: Spacing.three,
  },
  errorText: { flex: 1, fontSize: ms(14), lineHeight: ms(20) },
  actionsRow: { flexDirection: 'row', gap: Spacing.two },
  actionsColumn: { gap: Spacing.two },
  action: {
    height: 52,
    borderRadius: 14,
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'center',
    gap: Spacing.two,
    paddingHorizontal: Spacing.three,
  },
  secondary: { borderWidth: StyleSheet.hairlineWidth },
  secondaryLabel: { fontSize: ms(15), fontWeight: 700 },
  primaryNarrow: { flex: 1 },
  primaryLabel: { fontSize: ms(17), fontWeight: 700 },
});
