// React face of the game review analysis: a new analysis per start position
// and line, holding the shared engine while the screen is open.
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { GameReviewAnalysis, type GameReviewSnapshot } from './gameReview';
import type { EngineLink } from '../engine/engineLink';
import { pikafishEngineLink } from '../engine/engineLink';

export function useGameReview(
  input: { startFen: string; uciMoves: readonly string[] },
  link: EngineLink = pikafishEngineLink,
): GameReviewSnapshot {
  const movesKey = input.uciMoves.join(' ');
  const analysis = useMemo(
    () => new GameReviewAnalysis({ startFen: input.startFen, uciMoves: movesKey ? movesKey.split(' ') : [] }),
    [input.startFen, movesKey],
  );
  useEffect(() => analysis.connect(link), [analysis, link]);
  return useSyncExternalStore(analysis.subscribe, analysis.getSnapshot, analysis.getSnapshot);
}
