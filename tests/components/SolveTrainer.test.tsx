import { act } from 'react';
import { fireEvent, screen, waitFor } from '@testing-library/dom';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, renderWeb } from './renderWeb';
import { SolveTrainerScreen } from '../../web/training/SolveTrainerScreen';
import { ReviewScreen } from '../../web/books/ReviewScreen';
import { useTrainingProgressStore } from '../../web/training/trainingProgressStore';
import { useSolvePreferenceStore } from '../../web/training/solvePreferenceStore';
import { useBookmarkStore } from '../../web/reader/bookmarkStore';
import { useUserBooksStore } from '../../web/workbench/userBooksStore';
import { useLocaleStore } from '../../web/platform/localeStore';
import { createRecordingAnalytics, setAnalyticsSink, type RecordedAnalytics } from '../../web/platform/analytics';
import { plainItem, twoFootnotesItem, blackFirstRoundsItem } from '../../web/xiangqi/testkit/items';
import { DAY_MS } from '../../web/training/srs';
import { dueRecord } from '../../web/training/testkit/records';
import { uciToCoord } from '../../web/xiangqi/uci';
import type { Square } from '../../web/xiangqi/board';

jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
const mockPush = jest.fn();
jest.mock('expo-router', () => ({
  Stack: { Screen: ({ options }: { options?: { headerRight?: () => unknown } }) => options?.headerRight?.() ?? null },
  useRouter: () => ({ push: mockPush, setParams: jest.fn() }),
  useLocalSearchParams: () => ({}),
}));
type BoardProps = {
  onMove?: (from: Square, to: Square) => void;
  dests?: ReadonlyMap<string, readonly Square[]>;
  choiceArrows?: readonly { label?: string }[];
  flipped?: boolean;
  interactive?: boolean;
};
// The screen's board has a test id; the copy drawn for a shared picture has none.
const mockBoard: { props: BoardProps | null; shared: (BoardProps & { board?: unknown }) | null } = {
  props: null,
  shared: null,
};
jest.mock('../../web/board/XiangqiBoard', () => ({
  XiangqiBoard: (props: BoardProps & { testID?: string }) => {
    if (props.testID) mockBoard.props = props;
    else mockBoard.shared = props;
    return require('react').createElement('div', { 'data-testid': props.testID });
  },
}));

// jsdom has no layout: every measured box is 600 × 600, reported as soon as it is observed.
(globalThis as { ResizeObserver?: unknown }).ResizeObserver = class {
  constructor(private cb: (entries: { target: Element }[]) => void) {}
  observe(target: Element) {
    setTimeout(() => this.cb([{ target }]), 0);
  }
  unobserve() {}
  disconnect() {}
};
for (const side of ['offsetWidth', 'offsetHeight'])
  Object.defineProperty(HTMLElement.prototype, side, { configurable: true, get: () => 600 });

jest.setTimeout(60000);

const RECORD = 'fan-gong-ma-zhuan-ji:53';
let analytics: RecordedAnalytics;

beforeAll(async () => {
  await i18n.changeLanguage('en');
  useLocaleStore.setState({ preference: 'en' } as never);
});
beforeEach(() => {
  useTrainingProgressStore.setState({ records: {} });
  useSolvePreferenceStore.setState({ humanSides: null });
  useBookmarkStore.setState({ bookmarks: {} });
  analytics = createRecordingAnalytics();
  setAnalyticsSink(analytics);
  mockBoard.props = null;
  mockBoard.shared = null;
});
afterEach(() => cleanupWeb());

const banner = () => screen.getByTestId('solve.banner').getAttribute('aria-label');
const board = async () => {
  await waitFor(() => expect(mockBoard.props?.onMove).toBeTruthy());
  return mockBoard.props!;
};
/** A move made on the board, as the board reports it. */
async function move(uci: string) {
  const b = await board();
  const [from, to] = [uciToCoord(uci.slice(0, 2))!, uciToCoord(uci.slice(2))!];
  // The board is given the move among the legal ones of the piece.
  expect(b.dests?.get(`${from.col},${from.row}`)).toContainEqual(to);
  act(() => b.onMove!(from, to));
}
const settle = (ms = 500) => act(() => new Promise((r) => setTimeout(r, ms)));
/** Waits for the program's reply: the board takes the user's presses again. */
const yourTurn = () => waitFor(() => expect(mockBoard.props?.interactive).toBe(true));
/** Waits for the line's record to be stored and returns it. */
async function storedRecord(key: string) {
  await waitFor(() => expect(useTrainingProgressStore.getState().records[key]).toBeDefined());
  return useTrainingProgressStore.getState().records[key];
}

test('one wrong move, then the line to its end: "Not quite", one mistake, "Solved!" and a record due tomorrow', async () => {
  renderWeb(<SolveTrainerScreen cuc={plainItem(53)} title="Problem 4" recordKey={RECORD} />);
  await board();
  expect(banner()).toBe('Follow the solution · Your move');
  await move('h2h4'); // legal, not the book's
  expect(banner()).toBe('Not quite — try another move · Mistakes: 1');
  expect(screen.getByTestId('solve.mistakes').textContent).toBe('Mistakes: 1');
  const before = Date.now();
  await move('h2e2');
  await yourTurn();
  await move('h0g2');
  await yourTurn();
  await move('i0h0');
  await waitFor(() => expect(screen.getByTestId('solve.bannerText').textContent).toBe('Solved!'));
  const record = await storedRecord(RECORD);
  expect(record).toMatchObject({
    status: 'solved',
    attempts: 1,
    bestMistakes: 1,
    lastHints: 0,
    srs: { reps: 1, intervalDays: 1 },
  });
  expect(record.srs.dueAt - record.solvedAt).toBe(DAY_MS);
  expect(record.solvedAt).toBeGreaterThanOrEqual(before);
  expect(analytics.events.filter((e) => e.name === 'solve_complete')).toEqual([
    { name: 'solve_complete', params: { book_key: 'fan-gong-ma-zhuan-ji', item_id: 53, mistakes: 1, hints_used: 0 } },
  ]);
});

test('at a fork: no completion, "2" picks the second branch whose end records one solve, and back to the fork', async () => {
  renderWeb(<SolveTrainerScreen cuc={twoFootnotesItem(51)} recordKey="fan-gong-ma-zhuan-ji:51" />);
  await move('h2e2');
  await yourTurn();
  await move('h0g2');
  await waitFor(() => expect(banner()).toBe('Choose a variation to continue'));
  expect(mockBoard.props!.choiceArrows!.map((a) => a.label)).toEqual(['1', '2']);
  expect(useTrainingProgressStore.getState().records).toEqual({});
  act(() => void fireEvent.keyDown(document.body, { key: '2' }));
  await waitFor(() => expect(banner()).toBe('Follow the solution · Your move'));
  await move('b0c2');
  await yourTurn();
  await move('i0h0');
  await waitFor(() => expect(screen.getByTestId('solve.bannerText').textContent).toBe('Solved!'));
  expect(await storedRecord('fan-gong-ma-zhuan-ji:51')).toMatchObject({
    attempts: 1,
    srs: { reps: 1 },
  });
  fireEvent.click(screen.getByTestId('solve.backToFork'));
  await waitFor(() => expect(banner()).toBe('Choose a variation to continue'));
  await settle();
  expect(useTrainingProgressStore.getState().records['fan-gong-ma-zhuan-ji:51'].attempts).toBe(1);
});

test('black moves first: the board is flipped, the program answers for red, and the side toggles are kept', async () => {
  renderWeb(<SolveTrainerScreen cuc={blackFirstRoundsItem(3)} recordKey="fan-gong-ma-zhuan-ji:3" />);
  const b = await board();
  expect(b.flipped).toBe(true);
  expect(banner()).toBe('Follow the solution · Your move');
  // Turning off the only side played is refused.
  fireEvent.click(screen.getByTestId('solve.side.black'));
  expect(useSolvePreferenceStore.getState().humanSides).toEqual({ red: false, black: true });
  // Both sides: the program makes no move; red's reply is the user's.
  fireEvent.click(screen.getByTestId('solve.side.red'));
  expect(useSolvePreferenceStore.getState().humanSides).toEqual({ red: true, black: true });
  await move('h9g7');
  await settle();
  expect(banner()).toBe('Follow the solution · Your move');
  await move('h2e2');
  await move('i9h9');
  await waitFor(() => expect(screen.getByTestId('solve.bannerText').textContent).toBe('Solved!'));
});

test('reveal plays the next move at the cost of a hint, graded "again"', async () => {
  renderWeb(<SolveTrainerScreen cuc={plainItem(53)} recordKey={RECORD} />);
  await board();
  // Inside act, so the reveal's move is on the board before the wait for the reply.
  act(() => void fireEvent.click(screen.getByTestId('solve.reveal')));
  await yourTurn();
  await move('h0g2');
  await yourTurn();
  await move('i0h0');
  await waitFor(() => expect(screen.getByTestId('solve.bannerText').textContent).toBe('Solved!'));
  expect(await storedRecord(RECORD)).toMatchObject({
    lastHints: 1,
    srs: { reps: 0, intervalDays: 1 },
  });
  // The screen says when the item comes back.
  const due = new Date(useTrainingProgressStore.getState().records[RECORD].srs.dueAt);
  expect(screen.getByTestId('solve.nextReview').textContent).toBe(
    `Back for review on ${due.toLocaleDateString('en', { month: 'short', day: 'numeric' })}`,
  );
});

test('the review list: due items by book, then saved ones, rows leading to their items', async () => {
  const now = Date.now();
  useTrainingProgressStore.setState({
    records: { 'vkr:2': dueRecord(now - 1000), 'vkr:9': dueRecord(now + DAY_MS), 'user-book:u:1': dueRecord(now - 5) },
  });
  useBookmarkStore.setState({ bookmarks: { 'vkr:2': 1, 'vkr:5': 2, 'user-book:u:2': 3, 'user-book:gone': 4 } });
  useUserBooksStore.setState({
    books: [{ id: 'b', title: 'My games', createdAt: 0, updatedAt: 0 }],
    items: [
      { id: 'u:1', bookId: 'b', title: 'Final', fen: '', sortIndex: 0, createdAt: 0 },
      { id: 'u:2', bookId: 'b', title: 'Semi', fen: '', sortIndex: 1, createdAt: 0 },
    ] as never,
  });
  renderWeb(<ReviewScreen />);
  const row = await screen.findByTestId('review.row.vkr:2');
  expect(row.getAttribute('aria-label')).toBe('Due for review · Vel Ka Ro: Cục 2');
  expect(screen.getByTestId('review.row.vkr:5').getAttribute('aria-label')).toBe('Saved · Vel Ka Ro: Cục 5');
  expect(screen.queryByTestId('review.row.vkr:9')).toBeNull();
  // Personal-book items are listed under their book, and lead to the item; one whose item is gone is not.
  expect(screen.getByTestId('review.row.user-book:u:1').getAttribute('aria-label')).toBe(
    'Due for review · My games: Final',
  );
  expect(screen.getByTestId('review.row.user-book:u:2').getAttribute('aria-label')).toBe('Saved · My games: Semi');
  expect(screen.queryByTestId('review.row.user-book:gone')).toBeNull();
  fireEvent.click(row);
  expect(mockPush).toHaveBeenCalledWith('/book/vkr/2');
  fireEvent.click(screen.getByTestId('review.row.user-book:u:1'));
  expect(mockPush).toHaveBeenCalledWith('/user-book/b/u%3A1');
});

test('the review list with nothing due or saved', async () => {
  renderWeb(<ReviewScreen />);
  expect((await screen.findByTestId('review.empty')).textContent).toBe('Nothing due or saved yet.');
});

test('share: the picture is drawn from a copy of the board as shown (position and orientation)', async () => {
  renderWeb(<SolveTrainerScreen cuc={plainItem(53)} title="Problem 4" recordKey={RECORD} />);
  await move('h2e2');
  await yourTurn();
  fireEvent.click(screen.getByTestId('solve.flip'));
  const shown = (await board()) as BoardProps & { board?: unknown };
  fireEvent.click(screen.getByTestId('solve.share'));
  await waitFor(() => expect(mockBoard.shared).not.toBeNull());
  expect(mockBoard.shared?.board).toEqual(shown.board);
  expect(mockBoard.shared?.flipped).toBe(true);
  // jsdom cannot draw the picture; the attempt is reported under the solve screen's name either way.
  await waitFor(() => expect(analytics.events.filter((e) => e.name === 'share_board_result')).toHaveLength(1), {
    timeout: 5000,
  });
  expect(analytics.events.filter((e) => e.name.startsWith('share_board')).map((e) => e.params?.source)).toEqual([
    'solve',
    'solve',
  ]);
});
