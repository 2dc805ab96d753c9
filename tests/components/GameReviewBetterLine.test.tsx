// The better line of a reviewed move starts from the position before that
// move: with the engine preferring another first move, the board shows the
// played piece back on its square, the arrow the engine's move from there,
// and each chip of the line the position after that many of its moves.
import { fireEvent, screen, waitFor } from '@testing-library/dom';
import { act } from 'react';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, renderWeb } from './renderWeb';
import { GameReviewScreen } from '../../web/review/GameReviewScreen';
import { usePlayHistoryStore } from '../../web/play/playHistoryStore';
import { formatNotationForLocale } from '../../web/platform/locale';
import { boardToFen, type Board } from '../../web/xiangqi';

const en = (move: string) => formatNotationForLocale(move, 'en');

jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
jest.mock('expo-router', () => ({ Stack: { Screen: () => null } }));
jest.mock('../../web/engine/usePikafishNnueStatus', () => require('./engineStubs').nnueStatusStub);
jest.mock('../../web/board/boardShare', () => require('./engineStubs').boardShareStub);

type Sq = { col: number; row: number };
type Shown = { board: Board; lastMove?: { from: Sq; to: Sq }; choiceArrows?: { move: { from: Sq; to: Sq } }[] };
const mockShown: { props: Shown | null } = { props: null };
jest.mock('../../web/board/XiangqiBoard', () => ({
  XiangqiBoard: (props: Shown & { testID?: string }) => {
    if (props.testID) mockShown.props = props;
    return require('react').createElement('div', { 'data-testid': props.testID });
  },
}));

// A scripted engine: each searched position gets the line given for it.
const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
const PLAYED = ['h2e2', 'h9g7', 'a3a4'];
// Before the third move (red to move) the engine prefers the horse out, then black's horse.
const mockLines: Record<number, string> = { 0: 'h2e2', 1: 'h9g7', 2: 'h0g2 b9c7 i0h0', 3: 'b9c7' };
type MockListener = (event: { line: string }) => void;
jest.mock('../../web/engine/engineLink', () => {
  const listeners = new Set<MockListener>();
  const say = (line: string) => setTimeout(() => listeners.forEach((l) => l({ line })), 0);
  let moves = 0;
  return {
    pikafishEngineLink: {
      start: () => Promise.resolve(),
      stop: () => Promise.resolve(),
      send: (line: string) => {
        if (line === 'isready') say('readyok');
        if (line.startsWith('position ')) moves = line.split(' moves ')[1]?.split(' ').length ?? 0;
        if (line.startsWith('go ')) {
          const pv = mockLines[moves];
          say(`info depth 12 multipv 1 score cp ${moves === 3 ? -120 : 20} pv ${pv}`);
          say(`bestmove ${pv.split(' ')[0]}`);
        }
      },
      addOutputListener: (cb: MockListener) => {
        listeners.add(cb);
        return { remove: () => listeners.delete(cb) };
      },
      addErrorListener: () => ({ remove() {} }),
    },
  };
});

jest.setTimeout(60000);
const click = (el: Element) => act(() => void fireEvent.click(el));
const fenOf = () => boardToFen(mockShown.props!.board, 'red').split(' ')[0];
const arrow = () => mockShown.props!.choiceArrows?.map((a) => a.move);

beforeAll(async () => {
  await i18n.changeLanguage('en');
  act(() => usePlayHistoryStore.setState({ games: [], playerElo: 1200, _hasHydrated: true }));
});
afterEach(cleanupWeb);

test('the better line is drawn on the position before the move it improves on', async () => {
  renderWeb(<GameReviewScreen params={{ fen: START, moves: PLAYED.join(' ') }} />);
  await waitFor(() => expect(screen.getByTestId('aso.game-review.done')).toBeTruthy(), { timeout: 15000 });
  for (let i = 1; i <= 3; i++) {
    click(screen.getByTestId('review.forward'));
    await waitFor(() => expect(screen.getByText(`${i}/3`)).toBeTruthy());
  }
  // Shown first: the position after the pawn's step.
  const afterPawn = fenOf();
  expect(afterPawn).toBe('rnbakab1r/9/1c4nc1/p1p1p1p1p/9/P8/2P1P1P1P/1C2C4/9/RNBAKABNR');
  click(screen.getByText('Suggest a better line'));
  // The pawn is back on a3, nothing is marked as played, and the arrow is the horse out.
  await waitFor(() => expect(fenOf()).toBe('rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR'));
  expect(mockShown.props!.lastMove).toBeUndefined();
  expect(arrow()).toEqual([{ from: { col: 7, row: 0 }, to: { col: 6, row: 2 } }]);
  // The line's chips: 2. H2.3, 2… H8.7 (numbered from the move they replace), then 3. R9-8.
  click(screen.getByText(`2. ${en('M2.3')}`));
  await waitFor(() => expect(fenOf()).toBe('rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C1N2/9/RNBAKAB1R'));
  expect(mockShown.props!.lastMove).toMatchObject({ from: { col: 7, row: 0 }, to: { col: 6, row: 2 } });
  expect(arrow()).toEqual([{ from: { col: 1, row: 9 }, to: { col: 2, row: 7 } }]);
  // Pressing the same chip again goes back to the start of the line.
  click(screen.getByText(`2. ${en('M2.3')}`));
  await waitFor(() => expect(fenOf()).toBe('rnbakab1r/9/1c4nc1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR'));
});
