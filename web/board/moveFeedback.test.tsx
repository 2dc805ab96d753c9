import { act, useState } from 'react';
import { cleanupWeb, renderWeb } from '../../tests/components/renderWeb';
import '../platform/i18n';
import { useFeedbackPreferenceStore } from '../platform/feedbackPreferenceStore';
import { boardFromFen, PIECES } from '../xiangqi/board';
import type { Move } from '../xiangqi/moves';
import { XiangqiBoard } from './XiangqiBoard';

// Each kind of sound gets its own player; plays are recorded by player.
const mockPlayed: number[] = [];
let mockPlayers = 0;
jest.mock('expo-audio', () => ({
  setAudioModeAsync: jest.fn(async () => {}),
  createAudioPlayer: jest.fn(() => {
    const id = ++mockPlayers;
    return { volume: 1, seekTo: jest.fn(async () => {}), play: jest.fn(() => mockPlayed.push(id)) };
  }),
}));

const quiet = boardFromFen('4k4/9/9/9/9/9/9/9/9/3K5 b');
const check = boardFromFen('4k4/9/9/9/9/9/9/9/9/3KR4 b');
const mv = (n: number, captured = false): Move => ({
  side: 'red',
  notation: `X${n}`,
  piece: PIECES.red.X,
  from: { col: 0, row: n },
  to: { col: 1, row: n },
  ...(captured ? { captured: PIECES.black.C } : {}),
});

let show: (move: Move | null, board?: ReturnType<typeof boardFromFen>) => void = () => {};
function Host({ first }: { first: Move | null }) {
  const [state, set] = useState<{ move: Move | null; board: ReturnType<typeof boardFromFen> }>({
    move: first,
    board: quiet,
  });
  show = (move, board = quiet) => set({ move, board });
  return <XiangqiBoard board={state.board} size={300} lastMove={state.move} />;
}

const flush = () =>
  act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });

beforeEach(() => {
  mockPlayed.length = 0;
  useFeedbackPreferenceStore.setState({ soundEnabled: true, hapticsEnabled: true });
});
afterEach(() => cleanupWeb());

test('a screen opened on a move plays nothing; each new move plays its sound once', async () => {
  renderWeb(<Host first={mv(1)} />);
  await flush();
  expect(mockPlayed).toEqual([]);
  act(() => show(mv(2, true)));
  await flush();
  act(() => show({ ...mv(2, true) }));
  await flush();
  act(() => show(mv(3, true), check));
  await flush();
  // A capture, then a check: two plays on two different mockPlayers.
  expect(mockPlayed.length).toBe(2);
  expect(mockPlayed[0]).not.toBe(mockPlayed[1]);
});

test('with sound and haptics off nothing plays, but the move still counts as seen', async () => {
  useFeedbackPreferenceStore.setState({ soundEnabled: false, hapticsEnabled: false });
  renderWeb(<Host first={null} />);
  act(() => show(mv(2)));
  await flush();
  expect(mockPlayed).toEqual([]);
  act(() => {
    useFeedbackPreferenceStore.setState({ soundEnabled: true });
  });
  act(() => show(mv(2)));
  await flush();
  expect(mockPlayed).toEqual([]);
  act(() => show(mv(4)));
  await flush();
  expect(mockPlayed.length).toBe(1);
});
