// The photo dialog's state for one board-setup screen.
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';

import { invoke } from '../platform/host/bridge';
import { shellOpenFileDialog } from '../platform/host/files';
import type { Board } from '../xiangqi';
import { createPhotoFlow, type PhotoFlowDeps, type PhotoFlowState } from './photoFlow';
import {
  areRecognitionModelsCached,
  probeRecognitionModelsCached,
  subscribeRecognitionModelStatus,
} from './recognitionModels';
import { recognizeBoardFromImage } from './recognizeBoardFromImage';

export interface BoardRecognitionState extends PhotoFlowState {
  isDesktop: true;
  openModal(): void;
  closeModal(): void;
  pickLibrary(): void;
  pickCamera(): void;
  pasteClipboard(): void;
  cancelCrop(): void;
  confirmCrop(blob: Blob): void;
}

export const desktopPhotoDeps: PhotoFlowDeps = {
  invoke: (cmd, args) => invoke(cmd, args),
  openFileDialog: (options) => shellOpenFileDialog(options),
  recognize: (imagePath) => recognizeBoardFromImage({ imagePath }),
  areModelsCached: areRecognitionModelsCached,
  probeModelsCached: probeRecognitionModelsCached,
  subscribeModelStatus: subscribeRecognitionModelStatus,
  createObjectURL: (blob) => URL.createObjectURL(blob),
  revokeObjectURL: (url) => URL.revokeObjectURL(url),
};

export function useBoardRecognition({
  replaceBoard,
  deps = desktopPhotoDeps,
}: {
  replaceBoard: (board: Board) => void;
  deps?: PhotoFlowDeps;
}): BoardRecognitionState {
  const replaceRef = useRef(replaceBoard);
  replaceRef.current = replaceBoard;
  const [flow] = useState(() => createPhotoFlow(deps, () => replaceRef.current));
  const state = useSyncExternalStore(flow.subscribe, flow.getState, flow.getState);
  useEffect(() => () => flow.dispose(), [flow]);
  const [actions] = useState(() => ({
    isDesktop: true as const,
    openModal: flow.openModal,
    closeModal: flow.closeModal,
    pickLibrary: () => void flow.pickLibrary(),
    // The desktop has no camera of its own: a photo arrives through the clipboard.
    pickCamera: () => void flow.pasteClipboard(),
    pasteClipboard: () => void flow.pasteClipboard(),
    cancelCrop: flow.cancelCrop,
    confirmCrop: (blob: Blob) => void flow.confirmCrop(blob),
  }));
  return { ...state, ...actions };
}
