import { fireEvent, screen, waitFor } from '@testing-library/dom';
import { act } from 'react';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, renderWeb } from './renderWeb';
import { GameReviewScreen } from '../../web/review/GameReviewScreen';
import { usePlayHistoryStore } from '../../web/play/playHistoryStore';
import { useSavedPositionsStore } from '../../web/workbench/savedPositionsStore';
import { formatNotationForLocale } from '../../web/platform/locale';

// Moves as an English reader sees them.
const en = (move: string) => formatNotationForLocale(move, 'en');

jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
jest.mock('expo-router', () => ({ Stack: { Screen: () => null } }));
jest.mock('../../web/engine/usePikafishNnueStatus', () => require('./engineStubs').nnueStatusStub);
jest.mock('../../web/board/XiangqiBoard', () => ({
  XiangqiBoard: (props: { testID?: string; choiceArrows?: { label?: string }[] }) =>
    require('react').createElement('div', {
      'data-testid': props.testID,
      'data-arrows': (props.choiceArrows ?? []).map((a) => a.label).join(','),
    }),
}));
jest.mock('../../web/board/boardShare', () => require('./engineStubs').boardShareStub);
jest.mock('../../web/engine/pikafishLifecycle', () => require('./engineStubs').pikafishLifecycleStub);

jest.setTimeout(60000);
const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
const find = (text: string | RegExp) => screen.findByText(text, {}, { timeout: 15000 });
const click = (el: Element) => act(() => void fireEvent.click(el));

beforeAll(async () => {
  await i18n.changeLanguage('en');
  act(() => usePlayHistoryStore.setState({ games: [], playerElo: 1200, _hasHydrated: true }));
});
afterEach(cleanupWeb);

test('a game that is not in the history is not found', async () => {
  renderWeb(<GameReviewScreen params={{ id: '123-4' }} />);
  expect(await find('This game was not found.')).toBeTruthy();
});

test('the moves parameter is reviewed up to the first word that is not a move', async () => {
  renderWeb(<GameReviewScreen params={{ fen: START, moves: 'h2e2 xx h9g7' }} />);
  expect(await find(`1. ${en('P2-5')}`)).toBeTruthy();
  expect(screen.queryByText(`1… ${en('M8.7')}`)).toBeNull();
  expect(screen.getByText('0/1')).toBeTruthy();
});

test('a move tree offers its branches on the board and in the branch list', async () => {
  const tree = [
    {
      uci: 'h2e2',
      children: [
        { uci: 'h9g7', children: [] },
        { uci: 'b9c7', children: [] },
      ],
    },
  ];
  renderWeb(<GameReviewScreen params={{ fen: START, tree: JSON.stringify(tree) }} />);
  // The main line is followed: two moves.
  expect(await find(`1… ${en('M8.7')}`)).toBeTruthy();
  expect(screen.getByText(`Branch 1 · ${en('M8.7')}`)).toBeTruthy();
  click(screen.getByText(`Branch 2 · ${en('M2.3')}`));
  expect(await find(`1… ${en('M2.3')}`)).toBeTruthy();
  await waitFor(() => expect(screen.getByText('2/2')).toBeTruthy());
  // One ply back, the position where the line splits shows both branches as arrows.
  click(screen.getByTestId('review.back'));
  await waitFor(() => expect(screen.getByTestId('aso.board').getAttribute('data-arrows')).toBe('1,2'));
});

test('a saved position is read from its store: its FEN and move tree win over the address', async () => {
  const tree = [
    {
      uci: 'h2e2',
      children: [
        { uci: 'h9g7', children: [] },
        { uci: 'b9c7', children: [] },
      ],
    },
  ];
  act(() =>
    useSavedPositionsStore.setState({
      groups: [],
      positions: [
        {
          id: 'pos-1',
          fen: START,
          title: 'Saved line',
          groupId: null,
          uciMoves: ['h2e2'],
          moveTree: tree,
          createdAt: 0,
          updatedAt: 0,
        },
      ],
      _hasHydrated: true,
    }),
  );
  renderWeb(<GameReviewScreen params={{ savedId: 'pos-1', fen: 'nonsense', moves: 'a0a1', title: 'Old title' }} />);
  expect(await find(`1… ${en('M8.7')}`)).toBeTruthy();
  expect(screen.getByText(`Branch 2 · ${en('M2.3')}`)).toBeTruthy();
  // A saved position that is gone falls back to the address.
  cleanupWeb();
  renderWeb(<GameReviewScreen params={{ savedId: 'pos-gone', fen: START, moves: 'h2e2' }} />);
  expect(await find(`1. ${en('P2-5')}`)).toBeTruthy();
});
