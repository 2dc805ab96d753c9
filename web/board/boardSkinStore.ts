// Persisted store "board-skin-preference": the chosen board skin and piece skin.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
import { DEFAULT_BOARD_SKIN_ID, DEFAULT_PIECE_SKIN_ID } from './skinCatalog';

type BoardSkinState = RestoredFlag & {
  boardSkin: string;
  pieceSkin: string;
  setBoardSkin: (id: string) => void;
  setPieceSkin: (id: string) => void;
};

export const useBoardSkinStore = persistedStore<BoardSkinState>(
  {
    name: 'board-skin-preference',
    partialize: (s) => ({ boardSkin: s.boardSkin, pieceSkin: s.pieceSkin }),
    // Ids are kept as stored (an unknown one draws the default skin), but a
    // value that is not text never reaches the state.
    merge: (stored, current) => {
      const s = (stored ?? {}) as Partial<BoardSkinState>;
      return {
        ...current,
        boardSkin: typeof s.boardSkin === 'string' ? s.boardSkin : current.boardSkin,
        pieceSkin: typeof s.pieceSkin === 'string' ? s.pieceSkin : current.pieceSkin,
      };
    },
  },
  (set) => ({
    boardSkin: DEFAULT_BOARD_SKIN_ID,
    pieceSkin: DEFAULT_PIECE_SKIN_ID,
    _hasHydrated: false,
    setBoardSkin: (boardSkin) => set({ boardSkin }),
    setPieceSkin: (pieceSkin) => set({ pieceSkin }),
  }),
);
