import { fireEvent, screen, waitFor } from '@testing-library/dom';
import { act } from 'react';
import { flushSync } from 'react-dom';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, renderWeb } from './renderWeb';
import { PlayScreen } from '../../web/play/PlayScreen';
import { usePlayPreferenceStore } from '../../web/play/playPreferencesStore';
import { usePlayHistoryStore } from '../../web/play/playHistoryStore';

// Icon fonts load through the asset registry, which jsdom does not have.
jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
// The header's buttons are drawn in place, so the test can press them.
jest.mock('expo-router', () => ({
  Stack: { Screen: ({ options }: { options?: { headerRight?: () => unknown } }) => options?.headerRight?.() ?? null },
  useRouter: () => ({ push: jest.fn() }),
}));
jest.mock('../../web/engine/usePikafishNnueStatus', () => require('./engineStubs').nnueStatusStub);
// The board and its share card are the board view's own business here; the
// stand-in keeps the props of the play board so the test can act through them.
type Square = { col: number; row: number };
type BoardProps = {
  testID?: string;
  flipped?: boolean;
  dests?: ReadonlyMap<string, readonly Square[]>;
  onMove?: (from: Square, to: Square) => boolean | void;
  userSketches?: readonly { from: Square; to: Square }[];
  sketchPreview?: { from: Square; to: Square } | null;
  threatMarkedSquares?: readonly Square[];
  onSquarePress?: (sq: Square) => void;
  onSketchPreview?: (s: { from: Square; to: Square } | null) => void;
  onSketchCommit?: (from: Square, to: Square) => void;
  onSketchRemove?: (index: number) => void;
  onSketchClearAll?: () => void;
};
const mockBoard: { props: BoardProps | null } = { props: null };
jest.mock('../../web/board/XiangqiBoard', () => ({
  XiangqiBoard: (props: BoardProps) => {
    if (props.testID) mockBoard.props = props;
    return require('react').createElement('div', { 'data-testid': props.testID });
  },
}));
jest.mock('../../web/board/boardShare', () => require('./engineStubs').boardShareStub);
jest.mock('../../web/engine/pikafishLifecycle', () => require('./engineStubs').pikafishLifecycleStub);

jest.setTimeout(60000);

const find = (id: string) => screen.findByTestId(id, {}, { timeout: 15000 });
const click = (el: Element) => act(() => void fireEvent.click(el));

beforeAll(async () => {
  await i18n.changeLanguage('en');
});
afterEach(cleanupWeb);

test('first visit: the setup screen with the rating, then a game with the engine as black at depth 10', async () => {
  act(() => {
    usePlayPreferenceStore.setState({ preferences: null, _hasHydrated: true });
    usePlayHistoryStore.setState({ games: [], playerElo: 1430, _hasHydrated: true });
  });
  renderWeb(<PlayScreen />);
  await find('aso.play.setup');
  expect(screen.getByText('Elo 1430 · Player')).toBeTruthy();
  click(await find('aso.play.start'));
  await find('aso.board');
  expect(usePlayPreferenceStore.getState().preferences).toEqual({
    engineSides: { red: false, black: true },
    depth: 10,
    coach: false,
  });
});

test('stored preferences go straight to the game; the dialog stores a new level', async () => {
  act(() =>
    usePlayPreferenceStore.setState({
      preferences: { engineSides: { red: true, black: false }, depth: 14, coach: true },
      _hasHydrated: true,
    }),
  );
  renderWeb(<PlayScreen />);
  await find('aso.board');
  expect(screen.queryByTestId('aso.play.setup')).toBeNull();
  click(await find('play.settings'));
  click(await find('play.level.Easy'));
  click(await find('play.apply'));
  expect(usePlayPreferenceStore.getState().preferences).toEqual({
    engineSides: { red: true, black: false },
    depth: 5,
    coach: true,
  });
});

describe('sketches and threat marks on the play board', () => {
  const board = () => mockBoard.props!;
  // The board's handlers are called outside any browser event: flush their
  // updates at once, as a press on the real board would.
  const onBoard = (f: () => void) => flushSync(f);
  const drawn = () => ({
    sketches: board().userSketches,
    preview: board().sketchPreview ?? null,
    marks: board().threatMarkedSquares,
  });
  type Drawn = ReturnType<typeof drawn>;
  const shows = (expected: Drawn) => waitFor(() => expect(drawn()).toEqual(expected));
  const h2 = { col: 7, row: 2 };
  const e2 = { col: 4, row: 2 };
  const e4 = { col: 4, row: 4 };
  const e5 = { col: 4, row: 5 };
  const e7 = { col: 4, row: 7 };

  async function startTwoHumanGame() {
    mockBoard.props = null;
    act(() =>
      usePlayPreferenceStore.setState({
        preferences: { engineSides: { red: false, black: false }, depth: 10, coach: false },
        _hasHydrated: true,
      }),
    );
    renderWeb(<PlayScreen />);
    await find('aso.board');
    // Drawing is always on: the board gets every sketch handler.
    for (const handler of ['onSketchPreview', 'onSketchCommit', 'onSketchRemove', 'onSketchClearAll'] as const) {
      expect(typeof board()[handler]).toBe('function');
    }
  }

  test('drawn arrows, their preview and marked squares stay while the position stays, and go with a move or an undo', async () => {
    await startTwoHumanGame();
    onBoard(() => board().onSketchPreview!({ from: e4, to: e5 }));
    await waitFor(() => expect(drawn().preview).toEqual({ from: e4, to: e5 }));
    onBoard(() => {
      board().onSketchCommit!(e4, e5);
      board().onSketchCommit!(e5, e7);
      // A press on an empty square is not a play press: it marks the square.
      board().onSquarePress!(e4);
    });
    await shows({
      sketches: [
        { from: e4, to: e5 },
        { from: e5, to: e7 },
      ],
      preview: null,
      marks: [e4],
    });

    // The board is offered the cannon's moves; turning it leaves the position as it is.
    await waitFor(() => expect(board().dests?.get(`${h2.col},${h2.row}`)).toContainEqual(e2));
    click(await find('play.flip'));
    await waitFor(() => expect(board().flipped).toBe(true));
    await shows({
      sketches: [
        { from: e4, to: e5 },
        { from: e5, to: e7 },
      ],
      preview: null,
      marks: [e4],
    });

    // The cannon moves h2-e2: a new position, a clean board.
    onBoard(() => board().onMove!(h2, e2));
    await shows({ sketches: [], preview: null, marks: [] });

    onBoard(() => {
      board().onSketchCommit!(e5, e7);
      board().onSquarePress!(e4);
    });
    await shows({ sketches: [{ from: e5, to: e7 }], preview: null, marks: [e4] });
    click(await find('play.undo'));
    await shows({ sketches: [], preview: null, marks: [] });
  });

  test('a mark toggles off, one arrow can be removed, and clearing all takes arrows and marks together', async () => {
    await startTwoHumanGame();
    onBoard(() => {
      board().onSquarePress!(e4);
      board().onSquarePress!(e5);
      board().onSquarePress!(e4);
      board().onSketchCommit!(e4, e5);
      board().onSketchCommit!(e5, e7);
      board().onSketchRemove!(0);
    });
    await shows({ sketches: [{ from: e5, to: e7 }], preview: null, marks: [e5] });
    onBoard(() => board().onSketchClearAll!());
    await shows({ sketches: [], preview: null, marks: [] });
  });
});
