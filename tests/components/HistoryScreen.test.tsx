import { fireEvent, screen } from '@testing-library/dom';
import { act } from 'react';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, renderWeb } from './renderWeb';
import { HistoryScreen } from '../../web/history/HistoryScreen';
import { usePlayHistoryStore } from '../../web/play/playHistoryStore';
import { START_POSITION_FEN } from '../../web/play/playHistory';

const mockPush = jest.fn();
jest.mock('expo-router', () => ({ useRouter: () => ({ push: mockPush }) }));

beforeAll(async () => {
  await i18n.changeLanguage('en');
});

beforeEach(() => {
  mockPush.mockReset();
  act(() => usePlayHistoryStore.setState({ games: [], playerElo: 1200 }));
});
afterEach(cleanupWeb);

test('no games: the rating, its level and the empty text', async () => {
  renderWeb(<HistoryScreen />);
  expect((await screen.findByTestId('history.elo', {}, { timeout: 15000 })).textContent).toBe('1200');
  expect(screen.getByText('Novice')).toBeTruthy();
  expect(screen.getByText('No games against the engine yet. Play one to get started!')).toBeTruthy();
});

test('games show outcome, level, moves and rating change, and open their review', async () => {
  const record = usePlayHistoryStore.getState().recordGame;
  act(() => {
    record(
      {
        startFen: START_POSITION_FEN,
        uciMoves: ['h2e2', 'h9g7', 'h0g2'],
        outcome: 'win',
        humanSide: 'red',
        depth: 10,
        rated: true,
      },
      1000,
    );
    record(
      {
        startFen: START_POSITION_FEN,
        uciMoves: ['h2e2'],
        outcome: 'loss',
        humanSide: 'red',
        depth: 12,
        customDepth: true,
        rated: false,
      },
      2000,
    );
  });
  renderWeb(<HistoryScreen />);
  expect((await screen.findByTestId('history.elo', {}, { timeout: 15000 })).textContent).toBe('1224');
  const rows = screen.getAllByTestId('aso.history.row');
  expect(rows).toHaveLength(2);
  // Newest first: the unrated loss at a custom depth shows no change.
  expect(rows[0].getAttribute('aria-label')).toBe('Loss, Depth 12, 1 moves');
  expect(rows[1].getAttribute('aria-label')).toBe('Win, Player, 2 moves, +24');
  expect(screen.getByText('+24')).toBeTruthy();
  act(() => void fireEvent.click(rows[1]));
  expect(mockPush).toHaveBeenCalledWith({ pathname: '/game-review', params: { id: '1000-3' } });
});
