import { fireEvent, screen, waitFor } from '@testing-library/dom';
import { cleanupWeb, reactIdle, renderWeb } from '../../tests/components/renderWeb';
import i18n from '../platform/i18n';
import { useSavedPositionsStore } from './savedPositionsStore';
import { BoardSetupScreen } from './BoardSetupScreen';

const mockPush = jest.fn();
jest.mock('expo-router', () => ({ useRouter: () => ({ push: mockPush }), Stack: { Screen: () => null } }));
jest.mock('@expo/vector-icons/Ionicons', () => () => null);
jest.setTimeout(60000);

const A_FEN = '4k4/9/9/9/9/9/9/9/9/R2K5 w - - 0 1';

function resetStore(positions = useSavedPositionsStore.getState().positions.slice(0, 0)) {
  useSavedPositionsStore.setState({ groups: [], positions, _hasHydrated: true });
}

/** The board's button for a square given in UCI form (its label ends with the square, or goes on with a state). */
function square(uci: string): HTMLElement {
  const name = `file ${uci.charCodeAt(0) - 96}, rank ${10 - Number(uci.slice(1))}`;
  const found = document.querySelector<HTMLElement>(`[aria-label$="${name}"], [aria-label*="${name},"]`);
  if (!found) throw new Error(`no square ${uci}`);
  return found;
}

// The page's buttons take their new handlers in an effect after each render;
// a person is never fast enough to press before that, a test is.
const settle = reactIdle;
/** Presses a button once the screen has settled. */
async function press(testId: string) {
  await settle();
  fireEvent.click(screen.getByTestId(testId));
}

const lastPush = () => String(mockPush.mock.calls.at(-1)?.[0]);
const params = (href: string) => Object.fromEntries(new URL(href, 'corvessa://app').searchParams);

beforeAll(async () => {
  await i18n.changeLanguage('en');
});
beforeEach(() => {
  mockPush.mockClear();
  resetStore();
});
afterEach(cleanupWeb);

test('a new board shows the kings facing each other when played', async () => {
  renderWeb(<BoardSetupScreen />);
  await press('board-setup.play');
  expect((await screen.findByTestId('board-setup.error')).textContent).toContain('The kings face each other');
  expect(mockPush).not.toHaveBeenCalled();
  // Moving the red king aside fixes it, and the problem goes away.
  fireEvent.click(square('e0'));
  fireEvent.click(square('d0'));
  await waitFor(() => expect(screen.queryByTestId('board-setup.error')).toBeNull());
  await press('board-setup.play');
  expect(params(lastPush())).toEqual({ fen: '4k4/9/9/9/9/9/9/9/9/3K5 w - - 0 1', title: 'Custom setup' });
  expect(lastPush().startsWith('/play?')).toBe(true);
});

test('the side to move is the user’s to choose, and a saved black-to-move position opens with black to move', async () => {
  renderWeb(<BoardSetupScreen />);
  fireEvent.click(square('e0'));
  fireEvent.click(square('d0'));
  await press('board-setup.sideToMove.black');
  await press('board-setup.play');
  expect(params(lastPush()).fen).toBe('4k4/9/9/9/9/9/9/9/9/3K5 b - - 0 1');
  cleanupWeb();

  const stored = useSavedPositionsStore
    .getState()
    .savePosition({ fen: '4k4/9/9/9/9/9/9/9/9/3K5 b - - 0 1', title: 'B', now: 1000 });
  renderWeb(<BoardSetupScreen id={stored?.id} />);
  await screen.findByText('Update saved position');
  await press('board-setup.play');
  expect(params(lastPush()).fen).toBe('4k4/9/9/9/9/9/9/9/9/3K5 b - - 0 1');
});

test('a saved position with moves opens its review; after an edit it opens play; a new save keeps the new link', async () => {
  const stored = useSavedPositionsStore.getState().savePosition({
    fen: A_FEN,
    title: 'Position A',
    uciMoves: ['a0a1', 'e9e8'],
    now: 1000,
  });
  renderWeb(<BoardSetupScreen id={stored?.id} />);
  await screen.findByText('Update saved position');

  await press('board-setup.play');
  expect(lastPush().startsWith('/game-review?')).toBe(true);
  expect(params(lastPush())).toEqual({ fen: A_FEN, moves: 'a0a1 e9e8', title: 'Position A', savedId: stored?.id });

  // An edit drops the moves but keeps the link: play, under the saved title.
  fireEvent.click(square('a0'));
  fireEvent.click(square('a5'));
  await press('board-setup.play');
  expect(lastPush().startsWith('/play?')).toBe(true);
  expect(params(lastPush()).title).toBe('Position A');
  screen.getByText('Update saved position');

  // Clearing the board drops the link; a new arrangement saved as B stays B.
  await press('board-setup.clear');
  await screen.findByText('Save position');
  fireEvent.click(square('e0'));
  fireEvent.click(square('f0'));
  await press('board-setup.save');
  const name = await screen.findByTestId('board-setup.save-name');
  expect((name as HTMLInputElement).value).toBe('');
  fireEvent.change(name, { target: { value: '  Position B ' } });
  await press('group-pick.new');
  // A new group without a name cannot be saved yet.
  expect(screen.getByTestId('board-setup.save-confirm').getAttribute('aria-disabled')).toBe('true');
  fireEvent.change(screen.getByTestId('group-pick.new-name'), { target: { value: 'Endings' } });
  await press('board-setup.save-confirm');
  await waitFor(() => expect(useSavedPositionsStore.getState().positions).toHaveLength(2));
  await waitFor(() => expect(screen.getByTestId('board-setup.save').textContent).toBe('Update saved position'));
  // The save is confirmed on the screen, not only by the dialog closing.
  expect(screen.getByTestId('board-setup.saved').textContent).toBe('Saved “Position B” to your saved positions');

  const { positions, groups } = useSavedPositionsStore.getState();
  expect(positions.map((p) => p.title)).toEqual(['Position B', 'Position A']);
  expect(groups.map((g) => [g.title, g.parentId])).toEqual([['Endings', null]]);
  expect(positions[0].groupId).toBe(groups[0].id);
  expect(positions[0].fen).toBe('4k4/9/9/9/9/9/9/9/9/5K3 w - - 0 1');
  // The untouched A keeps its moves.
  expect(positions[1].uciMoves).toEqual(['a0a1', 'e9e8']);

  await press('board-setup.play');
  expect(params(lastPush()).title).toBe('Position B');
});

test('saving a position whose kings are both in check is refused with its code', async () => {
  const stored = useSavedPositionsStore.getState().savePosition({
    fen: '3k5/9/9/9/4r4/9/9/9/3R5/4K4 w - - 0 1',
    title: 'Both',
    now: 1,
  });
  renderWeb(<BoardSetupScreen id={stored?.id} />);
  await screen.findByText('Update saved position');
  await press('board-setup.save');
  expect((await screen.findByTestId('board-setup.error')).textContent).toContain('Both kings are in check');
  expect(screen.queryByTestId('board-setup.save-name')).toBeNull();
});
