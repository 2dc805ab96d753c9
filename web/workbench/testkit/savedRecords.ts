// Saved groups and positions for tests, with every field filled.
import type { SavedGroup, SavedPosition } from '../savedPositions';

export const TEST_FEN = '4k4/9/9/9/9/9/9/9/9/R2K5 w - - 0 1';

export const testGroup = (id: string, parentId: string | null, updatedAt = 0, title = id): SavedGroup => ({
  id,
  title,
  parentId,
  createdAt: 0,
  updatedAt,
});

export const testPosition = (
  id: string,
  groupId: string | null,
  extra: Partial<SavedPosition> = {},
): SavedPosition => ({
  id,
  fen: TEST_FEN,
  title: id,
  groupId,
  createdAt: 0,
  updatedAt: 0,
  ...extra,
});
