// One line drilled on the board: the pure steps of the trainer with the
// program's 350 ms replies and the once-per-line completion report.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { NO_DESTS } from '../board/moveSelection';
import type { Side, Square } from '../xiangqi/board';
import type { Move } from '../xiangqi/moves';
import type { SolveOutcome } from './srs';
import type { HumanSides, SolutionLine } from './solutionLine';
import {
  checkKingSquare,
  initialTrainer,
  isUserTurn,
  moveDests,
  needsProgramMove,
  playMove,
  programMove,
  revealMove,
  sideToMove,
  type TrainerState,
} from './solveTrainer';

export const REPLY_DELAY_MS = 350;

type Drill = {
  line: SolutionLine | null;
  red: boolean;
  black: boolean;
  startAtEnd: boolean;
  hold: boolean;
  gen: number;
};

export function useSolveTrainer(
  line: SolutionLine | null,
  onComplete: (outcome: SolveOutcome) => void,
  humanSides: HumanSides,
  holdCompletion: boolean,
  startAtEnd: boolean,
) {
  const { red, black } = humanSides;
  const humans = useMemo(() => ({ red, black }), [red, black]);
  const fresh = (gen: number): { drill: Drill; state: TrainerState | null } => ({
    drill: { line, red, black, startAtEnd, hold: holdCompletion, gen },
    state: line ? initialTrainer(line, startAtEnd, holdCompletion) : null,
  });
  const [run, setRun] = useState(() => fresh(0));
  // A new line, new sides or a new start-at-end start the line over in the same render.
  let current = run;
  const d = run.drill;
  if (
    d.line !== line ||
    d.red !== red ||
    d.black !== black ||
    d.startAtEnd !== startAtEnd ||
    d.hold !== holdCompletion
  ) {
    current = fresh(d.gen + 1);
    setRun(current);
  }
  const state = current.state;
  const gen = current.drill.gen;

  const update = useCallback(
    (step: (l: SolutionLine, s: TrainerState) => TrainerState) =>
      setRun((r) => (r.drill.line && r.state ? { ...r, state: step(r.drill.line, r.state) } : r)),
    [],
  );

  // The program's reply, cancelled by any change of position, turn or line and on unmount.
  const replyDue = !!line && !!state && needsProgramMove(line, state, humans);
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new ply or line cancels the pending reply and times the next one.
  useEffect(() => {
    if (!replyDue) return;
    const timer = setTimeout(() => update((l, s) => programMove(l, s, humans, holdCompletion)), REPLY_DELAY_MS);
    return () => clearTimeout(timer);
  }, [replyDue, state?.ply, gen, humans, holdCompletion, update]);

  // Completion is reported once per line; a line shown at its end was not solved now.
  const reported = useRef<{ gen: number; done: boolean }>({ gen: -1, done: false });
  if (reported.current.gen !== gen) reported.current = { gen, done: startAtEnd };
  const latestComplete = useRef(onComplete);
  latestComplete.current = onComplete;
  useEffect(() => {
    if (state?.status !== 'solved' || reported.current.done || reported.current.gen !== gen) return;
    reported.current.done = true;
    latestComplete.current({ mistakes: state.mistakes, hintsUsed: state.hintsUsed });
  }, [state, gen]);

  const onMove = useCallback(
    (from: Square, to: Square) => update((l, s) => playMove(l, s, humans, from, to, holdCompletion)),
    [update, humans, holdCompletion],
  );
  const dests = useMemo(() => (line && state ? moveDests(line, state, humans) : NO_DESTS), [line, state, humans]);
  const playSolutionStep = useCallback(
    () => update((l, s) => revealMove(l, s, humans, holdCompletion)),
    [update, humans, holdCompletion],
  );
  const reset = useCallback(() => setRun((r) => ({ ...r, drill: { ...r.drill, line: null } })), []);

  const available = !!line && !!state;
  const ply = state?.ply ?? 0;
  const position = line ? line.states[Math.min(ply, line.states.length - 1)] : null;
  const moves = position?.moves ?? [];
  const lastMove: Move | null = ply > 0 ? (moves[moves.length - 1] ?? null) : null;
  const currentSide: Side | null = line ? sideToMove(line, ply) : null;
  return {
    available,
    board: position?.board ?? null,
    gameState: position,
    solverSide: line?.solverSide ?? null,
    currentSide,
    humanSides: humans,
    dests,
    onMove,
    status: state?.status ?? 'solving',
    solved: state?.status === 'solved',
    isWrong: state?.status === 'wrong',
    mistakes: state?.mistakes ?? 0,
    hintsUsed: state?.hintsUsed ?? 0,
    goalResult: line?.result,
    lastMove,
    playSolutionStep,
    reset,
    checkKingSquare: line && state ? checkKingSquare(line, state) : null,
    progress: { ply, total: line?.halfMoves.length ?? 0 },
    isSolverTurn: !!line && !!state && isUserTurn(line, state, humans, replyDue),
  };
}
