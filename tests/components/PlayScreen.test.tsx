import { fireEvent, screen } from '@testing-library/dom';
import { act } from 'react';
import i18n from '../../web/frame/i18n';
import { cleanupWeb, renderWeb } from './renderWeb';
import { PlayScreen } from '../../web/engine/PlayScreen';
import { usePlayPreferenceStore } from '../../web/engine/playPreferencesStore';
import { usePlayHistoryStore } from '../../web/engine/playHistoryStore';

// Icon fonts load through the asset registry, which jsdom does not have.
jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
jest.mock('@expo/vector-icons', () => ({ Ionicons: () => null }));
// The header's buttons are drawn in place, so the test can press them.
jest.mock('expo-router', () => ({
  Stack: { Screen: ({ options }: { options?: { headerRight?: () => unknown } }) => options?.headerRight?.() ?? null },
  useRouter: () => ({ push: jest.fn() }),
}));
jest.mock('../../web/engine/usePikafishNnueStatus', () => require('./engineStubs').nnueStatusStub);
// The board and its share card are the board view's own business here.
jest.mock('../../web/board/XiangqiBoard', () => ({
  XiangqiBoard: (props: { testID?: string }) =>
    require('react').createElement('div', { 'data-testid': props.testID }),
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
