// The board-setup editor's state for a screen: the board, what is selected,
// the view flags and the setup code shown under the board.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import {
  cloneBoard,
  initialBoard,
  remainingPieceSlots,
  type Board,
  type Piece,
  type Side,
  type Square,
} from '../xiangqi';
import {
  boardWithKingsOnly,
  editorSideToMove,
  initialEditorState,
  legalTargetsFor,
  pressErase,
  pressSquare,
  pressTray,
  validateSetup,
  type EditorState,
  type SetupCode,
} from './boardEditor';

export function useBoardEditor({ onBoardEdited }: { onBoardEdited?: () => void } = {}) {
  const [state, setStateValue] = useState<EditorState>(() => initialEditorState());
  const [flipped, setFlipped] = useState(false);
  const [mirrored, setMirrored] = useState(false);
  // Presses compute from the latest state at once, so that the edit callback
  // runs exactly once per edit, outside any state updater.
  const current = useRef(state);
  const edited = useRef(onBoardEdited);
  edited.current = onBoardEdited;
  const setState = useCallback((next: EditorState) => {
    current.current = next;
    setStateValue(next);
  }, []);

  const onTrayPress = useCallback((piece: Piece) => setState(pressTray(current.current, piece)), [setState]);
  const onErasePress = useCallback(() => setState(pressErase(current.current)), [setState]);
  const onSquarePress = useCallback(
    (coord: Square) => {
      const out = pressSquare(current.current, coord);
      setState(out.state);
      if (out.edited) edited.current?.();
    },
    [setState],
  );
  const replaceBoard = useCallback(
    (board: Board, sideToMove: Side | null = null) => setState(initialEditorState(cloneBoard(board), sideToMove)),
    [setState],
  );
  const setSideToMove = useCallback(
    (sideToMove: Side) => setState({ ...current.current, sideToMove, errorCode: null }),
    [setState],
  );
  const resetToInitial = useCallback(() => replaceBoard(initialBoard()), [replaceBoard]);
  const clearBoard = useCallback(() => replaceBoard(boardWithKingsOnly()), [replaceBoard]);
  const setErrorCode = useCallback(
    (errorCode: SetupCode | null) => setState({ ...current.current, errorCode }),
    [setState],
  );

  // A shown problem goes away as soon as the board is fixed.
  const { board, errorCode, selection } = state;
  const sideToMove = editorSideToMove(board, state.sideToMove);
  useEffect(() => {
    if (current.current.errorCode && validateSetup(board, sideToMove) === null) {
      setState({ ...current.current, errorCode: null });
    }
  }, [board, sideToMove, setState]);

  const remaining = useMemo(() => remainingPieceSlots(board), [board]);
  const legalTargetSquares = useMemo(() => legalTargetsFor(state), [state]);
  return {
    board,
    selection,
    trayPiece: selection?.kind === 'tray' ? selection.piece : null,
    selectedSquare: selection?.kind === 'board' ? selection.coord : null,
    erasing: selection?.kind === 'erase',
    flipped,
    mirrored,
    errorCode,
    setErrorCode,
    sideToMove,
    setSideToMove,
    remaining,
    legalTargetSquares,
    onTrayPress,
    onErasePress,
    onSquarePress,
    replaceBoard,
    resetToInitial,
    clearBoard,
    toggleFlipped: useCallback(() => setFlipped((f) => !f), []),
    toggleMirrored: useCallback(() => setMirrored((m) => !m), []),
  };
}

export type BoardEditor = ReturnType<typeof useBoardEditor>;
