import { fireEvent, screen, waitFor } from '@testing-library/dom';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, renderWeb } from './renderWeb';
import { XqipuOpeningsScreen, XqipuSessionScreen, XqipuSessionsScreen } from '../../web/reader/OpeningScreens';
import { useXqipuVisitStore } from '../../web/content/xqipuVisitStore';
import { useLocaleStore } from '../../web/platform/localeStore';

jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
const mockPush = jest.fn();
jest.mock('expo-router', () => ({
  Stack: { Screen: () => null },
  useRouter: () => ({ push: mockPush }),
  useLocalSearchParams: () => ({}),
}));

jest.setTimeout(60000);

beforeAll(async () => {
  await i18n.changeLanguage('en');
  useLocaleStore.setState({ preference: 'en' } as never);
});
beforeEach(() => {
  mockPush.mockReset();
  useXqipuVisitStore.setState({
    lastOpeningSlug: null,
    lastSessionByOpening: {},
    lastBySession: {},
    _hasHydrated: true,
  });
});
afterEach(() => cleanupWeb());

test('the openings tab: one row per opening with its English name, the last opened marked; a press remembers it', async () => {
  useXqipuVisitStore.setState({ lastOpeningSlug: 'qi-ma-ju' });
  renderWeb(<XqipuOpeningsScreen />);
  const row = await screen.findByTestId('xqipu.opening.trung-phao-ju');
  expect(row.textContent).toContain('Central Cannon');
  expect(screen.getByTestId('xqipu.opening.qi-ma-ju').getAttribute('aria-current')).toBe('location');
  fireEvent.click(row);
  expect(mockPush).toHaveBeenCalledWith('/xqipu/trung-phao-ju');
  expect(useXqipuVisitStore.getState().lastOpeningSlug).toBe('trung-phao-ju');
});

test("an opening's lines; a press remembers the line", async () => {
  renderWeb(<XqipuSessionsScreen slug="fei-xiang-ju" />);
  fireEvent.click(await screen.findByTestId('xqipu.session.2'));
  expect(mockPush).toHaveBeenCalledWith('/xqipu/fei-xiang-ju/2');
  expect(useXqipuVisitStore.getState().lastSessionByOpening).toEqual({ 'fei-xiang-ju': 2 });
});

test('a line opens at the chapter of its last game, marked; the pager moves a chapter at a time', async () => {
  useXqipuVisitStore.setState({ lastBySession: { 'fei-xiang-ju:1': { itemId: 27 } } });
  renderWeb(<XqipuSessionScreen slug="fei-xiang-ju" session={1} />);
  await waitFor(() => expect(screen.getByTestId('xqipu.pageOf').textContent).toBe('Chapter 3 / 47'));
  const game = screen.getByTestId('xqipu.game.27');
  expect(game.getAttribute('aria-current')).toBe('location');
  expect(game.textContent).toContain('Game 3');
  fireEvent.click(screen.getByTestId('xqipu.nextChapter'));
  await waitFor(() => expect(screen.getByTestId('xqipu.pageOf').textContent).toBe('Chapter 4 / 47'));
  fireEvent.click(screen.getByTestId('xqipu.game.40'));
  expect(mockPush).toHaveBeenCalledWith('/xqipu/fei-xiang-ju/1/40');
  expect(useXqipuVisitStore.getState().lastBySession['fei-xiang-ju:1']).toEqual({ itemId: 40 });
});

test('unknown openings and lines say "Not found"', async () => {
  renderWeb(<XqipuSessionsScreen slug="nope" />);
  expect(screen.getByTestId('xqipu.notFound').textContent).toBe('Not found');
  renderWeb(<XqipuSessionScreen slug="fei-xiang-ju" session={NaN} />);
  expect(screen.getByTestId('xqipu.notFound')).toBeTruthy();
});
