// The board-setup screen's "From photo" tool: reads a board from a picture and
// hands it to the editor through `takeBoard` (which replaces the board and
// drops the link to a saved position). Until the photo dialog is built here,
// there is no tool: `open` is null and the tool bar leaves the button out.
import type { ReactNode } from 'react';
import type { Board } from '../xiangqi';

export function useBoardSetupPhoto(_takeBoard: (board: Board) => void): {
  open: (() => void) | null;
  dialog: ReactNode;
} {
  return { open: null, dialog: null };
}
