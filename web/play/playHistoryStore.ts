// Persisted store "play-history": played games (newest first, at most 100)
// and the player's Elo.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
import {
  INITIAL_PLAY_HISTORY,
  addPlayedGame,
  type NewPlayedGame,
  type PlayHistoryState,
  type PlayedGame,
} from './playHistory';

type State = RestoredFlag &
  PlayHistoryState & {
    recordGame: (game: NewPlayedGame, ts: number) => PlayedGame;
    removeGame: (id: string) => void;
    clear: () => void;
  };

function isGameRecord(value: unknown): value is PlayedGame {
  if (typeof value !== 'object' || value === null) return false;
  const g = value as Record<string, unknown>;
  return typeof g.id === 'string' && typeof g.startFen === 'string' && Array.isArray(g.uciMoves);
}

export const usePlayHistoryStore = persistedStore<State>(
  {
    name: 'play-history',
    partialize: (s) => ({ games: s.games, playerElo: s.playerElo }),
    // A damaged record keeps what can be read instead of losing the history.
    merge: (persisted, current) => {
      const p = (persisted ?? {}) as Partial<PlayHistoryState>;
      return {
        ...current,
        games: Array.isArray(p.games) ? p.games.filter(isGameRecord) : current.games,
        playerElo: typeof p.playerElo === 'number' && Number.isFinite(p.playerElo) ? p.playerElo : current.playerElo,
      };
    },
  },
  (set, get) => ({
    ...INITIAL_PLAY_HISTORY,
    _hasHydrated: false,
    recordGame: (game, ts) => {
      const { state, record } = addPlayedGame({ games: get().games, playerElo: get().playerElo }, game, ts);
      set(state);
      return record;
    },
    removeGame: (id) => set({ games: get().games.filter((g) => g.id !== id) }),
    clear: () => set({ games: [] }),
  }),
);
