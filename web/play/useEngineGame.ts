// React face of the engine game: one EngineGame per mounted play session,
// connected to the shared engine while mounted.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { EngineGame, type EngineGameOptions, type EngineGameSnapshot } from './engineGame';
import type { EngineLink } from '../engine/engineLink';
import { pikafishEngineLink } from '../engine/engineLink';

export type UseEngineGame = EngineGameSnapshot &
  Pick<
    EngineGame,
    'playMove' | 'newGame' | 'undo' | 'requestHint' | 'clearHint' | 'continueCoach' | 'revealCoachBetter'
  >;

export function useEngineGame(options: EngineGameOptions, link: EngineLink = pikafishEngineLink): UseEngineGame {
  // The start position, depth and link are fixed for the life of a game; the
  // screen mounts a new session to change them.
  const [game] = useState(() => new EngineGame(options));
  useEffect(() => {
    const release = game.connect(link);
    return () => {
      release();
      game.dispose();
    };
  }, [game, link]);
  const { engineSides, coachEnabled, hintMultiPv } = options;
  // biome-ignore lint/correctness/useExhaustiveDependencies: the sides are compared by value: callers build a new object on every render.
  useEffect(() => {
    game.setOptions({ engineSides, coachEnabled, hintMultiPv: hintMultiPv ?? null });
  }, [game, engineSides?.red, engineSides?.black, coachEnabled, hintMultiPv]);
  const snapshot = useSyncExternalStore(game.subscribe, game.getSnapshot, game.getSnapshot);
  return {
    ...snapshot,
    playMove: game.playMove,
    newGame: game.newGame,
    undo: game.undo,
    requestHint: game.requestHint,
    clearHint: game.clearHint,
    continueCoach: game.continueCoach,
    revealCoachBetter: game.revealCoachBetter,
  };
}
