// Persisted store "saved-positions": saved positions and their groups.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
import {
  EMPTY_SAVED_POSITIONS,
  createGroupIn,
  removeGroupIn,
  removePositionIn,
  renamePositionIn,
  restoreSavedPositions,
  savePositionIn,
  setPositionGroupIn,
  type SavePositionInput,
  type SavedGroup,
  type SavedPosition,
  type SavedPositionsData,
} from './savedPositions';

type State = RestoredFlag &
  SavedPositionsData & {
    createGroup: (title: string, now: number, parentId?: string | null) => SavedGroup | null;
    removeGroup: (id: string) => void;
    savePosition: (input: SavePositionInput) => SavedPosition | null;
    removePosition: (id: string) => void;
    renamePosition: (id: string, title: string, now: number) => void;
    setPositionGroup: (id: string, groupId: string | null, now: number) => void;
  };

const data = (s: SavedPositionsData): SavedPositionsData => ({ groups: s.groups, positions: s.positions });

export const useSavedPositionsStore = persistedStore<State>(
  {
    name: 'saved-positions',
    version: 4,
    partialize: (s) => ({ groups: s.groups, positions: s.positions }),
    // Every stored record, of this version or an older one, is read field by
    // field and its references repaired: a damaged record keeps what can be
    // read, and no loop of groups reaches the screens.
    migrate: (persisted) => restoreSavedPositions(persisted) as Partial<State>,
    merge: (persisted, current) => ({ ...current, ...restoreSavedPositions(persisted) }),
  },
  (set, get) => ({
    ...EMPTY_SAVED_POSITIONS,
    _hasHydrated: false,
    createGroup: (title, now, parentId = null) => {
      const result = createGroupIn(data(get()), title, now, parentId);
      if (result.group) set(result.data);
      return result.group;
    },
    removeGroup: (id) => set(removeGroupIn(data(get()), id)),
    savePosition: (input) => {
      const result = savePositionIn(data(get()), input);
      if (result.position) set(result.data);
      return result.position;
    },
    removePosition: (id) => set(removePositionIn(data(get()), id)),
    renamePosition: (id, title, now) => set(renamePositionIn(data(get()), id, title, now)),
    setPositionGroup: (id, groupId, now) => set(setPositionGroupIn(data(get()), id, groupId, now)),
  }),
);
