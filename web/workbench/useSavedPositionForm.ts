// The board-setup screen's link to a saved position and its save dialog:
// which saved position the board came from (if any), its moves while the
// board still matches them, and the name and group being chosen.
import { useCallback, useEffect, useRef, useState } from 'react';
import { gameStateFromFen, type Board, type Side } from '../xiangqi';
import type { MoveTreeNode } from '../xiangqi/importTree';
import { setupFen, validateSetup, type SetupCode } from './boardEditor';
import { NEW_GROUP, savedPositionById, type GroupPick, type SavedPosition } from './savedPositions';
import { useSavedPositionsStore } from './savedPositionsStore';

type Editing = {
  id: string | null;
  title: string | null;
  groupId: string | null;
  uciMoves: string[] | null;
  moveTree: MoveTreeNode[] | null;
};

const NOT_EDITING: Editing = { id: null, title: null, groupId: null, uciMoves: null, moveTree: null };

export function useSavedPositionForm(props: {
  board: Board;
  sideToMove: Side;
  loadId?: string | null;
  replaceBoard: (board: Board, sideToMove?: Side | null) => void;
  setErrorCode: (code: SetupCode | null) => void;
}) {
  const { board, sideToMove, loadId, replaceBoard, setErrorCode } = props;
  const [editing, setEditing] = useState<Editing>(NOT_EDITING);
  const [saveOpen, setSaveOpen] = useState(false);
  const [saveName, setSaveName] = useState('');
  const [groupPick, setGroupPick] = useState<GroupPick>(null);
  const [newGroupName, setNewGroupName] = useState('');
  // The title of the position just saved, said for a moment: the dialog
  // closing is otherwise the only sign that anything was kept.
  const [savedTitle, setSavedTitle] = useState<string | null>(null);
  useEffect(() => {
    if (!savedTitle) return;
    const timer = setTimeout(() => setSavedTitle(null), SAVED_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [savedTitle]);

  const setEditingFrom = useCallback((p: SavedPosition) => {
    setEditing({
      id: p.id,
      title: p.title,
      groupId: p.groupId,
      uciMoves: p.uciMoves?.length ? [...p.uciMoves] : null,
      moveTree: p.moveTree?.length ? p.moveTree : null,
    });
  }, []);
  const clearEditing = useCallback(() => setEditing(NOT_EDITING), []);
  const invalidateMoves = useCallback(
    () => setEditing((e) => (e.uciMoves || e.moveTree ? { ...e, uciMoves: null, moveTree: null } : e)),
    [],
  );

  // The saved position named by the route is loaded once, when it is first
  // found (the store may still be restoring); later changes do not reload it.
  const loadedFor = useRef<string | null>(null);
  const target = useSavedPositionsStore((s) => savedPositionById(s.positions, loadId));
  useEffect(() => {
    if (!loadId || !target || loadedFor.current === loadId) return;
    loadedFor.current = loadId;
    const loaded = gameStateFromFen(target.fen);
    replaceBoard(loaded.board, loaded.sideToMove);
    setEditingFrom(target);
  }, [loadId, target, replaceBoard, setEditingFrom]);

  const openSaveModal = useCallback(() => {
    const code = validateSetup(board, sideToMove);
    if (code) {
      setErrorCode(code);
      return;
    }
    setSaveName(editing.title?.trim() ?? '');
    setGroupPick(editing.groupId);
    setNewGroupName('');
    setSaveOpen(true);
  }, [board, sideToMove, editing.title, editing.groupId, setErrorCode]);
  const closeSaveModal = useCallback(() => setSaveOpen(false), []);

  const confirmSave = useCallback(() => {
    const name = saveName.trim();
    if (!name || (groupPick === NEW_GROUP && !newGroupName.trim())) return;
    const code = validateSetup(board, sideToMove);
    const fen = code ? null : setupFen(board, sideToMove);
    if (code || !fen) {
      setErrorCode(code ?? 'both_in_check');
      setSaveOpen(false);
      return;
    }
    const store = useSavedPositionsStore.getState();
    const now = Date.now();
    const groupId = groupPick === NEW_GROUP ? (store.createGroup(newGroupName, now)?.id ?? null) : groupPick;
    const saved = store.savePosition({
      fen,
      title: name,
      groupId,
      uciMoves: editing.uciMoves,
      moveTree: editing.moveTree,
      id: editing.id,
      now,
    });
    if (saved) {
      setEditingFrom(saved);
      setSavedTitle(saved.title);
    }
    setSaveOpen(false);
  }, [board, sideToMove, saveName, groupPick, newGroupName, editing, setErrorCode, setEditingFrom]);

  return {
    editingId: editing.id,
    editingTitle: editing.title,
    editingGroupId: editing.groupId,
    editingUciMoves: editing.uciMoves,
    editingMoveTree: editing.moveTree,
    saveOpen,
    savedTitle,
    saveName,
    setSaveName,
    groupPick,
    setGroupPick,
    newGroupName,
    setNewGroupName,
    setEditingFrom,
    clearEditing,
    invalidateMoves,
    openSaveModal,
    closeSaveModal,
    confirmSave,
  };
}

export type SavedPositionForm = ReturnType<typeof useSavedPositionForm>;

/** How long the confirmation of a save stays. */
export const SAVED_NOTICE_MS = 3000;
