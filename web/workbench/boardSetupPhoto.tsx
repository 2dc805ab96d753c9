// The board-setup screen's "From photo" tool: reads a board from a picture and
// hands it to the editor through `takeBoard` (which replaces the board and
// drops the link to a saved position).
import type { ReactNode } from 'react';
import { useBoardRecognition } from '../recognition/useBoardRecognition';
import type { Board } from '../xiangqi';
import { RecognizePhotoModal } from './RecognizePhotoModal';

export function useBoardSetupPhoto(takeBoard: (board: Board) => void): {
  open: (() => void) | null;
  dialog: ReactNode;
} {
  const rec = useBoardRecognition({ replaceBoard: takeBoard });
  return { open: rec.openModal, dialog: <RecognizePhotoModal rec={rec} /> };
}
