import { screen, waitFor } from '@testing-library/dom';
import { cleanupWeb, renderWeb } from '../../tests/components/renderWeb';
import i18n from '../platform/i18n';
import { useLocaleStore } from '../platform/localeStore';
import { setOverlayPieces } from '../content/catalogOverlays';
import { resolveItemLocation } from '../content/bookRegistry';
import { usePlayHistoryStore } from '../play/playHistoryStore';
import { HistoryScreen } from './HistoryScreen';

jest.mock('expo-router', () => ({ useRouter: () => ({ push: jest.fn() }) }));
jest.mock('@expo/vector-icons', () => ({ Ionicons: () => null }));

afterEach(() => {
  cleanupWeb();
  setOverlayPieces(null);
});

test('a game from a book item is labelled in the language on show', async () => {
  await i18n.changeLanguage('en');
  useLocaleStore.setState({ preference: 'en' });
  setOverlayPieces({
    catalog: {
      'vkr:en': async () => ({ default: { 'chapter.4.title': 'Chapter Four', 'item.31.title': 'The last deal' } }),
    },
    library: { en: async () => ({ default: { 'entry.vkr.title': 'VKR classics' } }) },
  });
  const source = resolveItemLocation('vkr', 31)!;
  usePlayHistoryStore.setState({
    games: [
      {
        id: 'g1',
        ts: 1,
        startFen: 'x',
        uciMoves: ['h2e2'],
        outcome: 'win',
        humanSide: 'red',
        depth: 10,
        rated: false,
        source,
        eloBefore: 1200,
        eloAfter: 1200,
      },
    ],
  });
  renderWeb(<HistoryScreen />);
  // The stored Vietnamese titles first, then the translated ones once the overlays arrive.
  expect(screen.getByTestId('history.source').textContent).toBe('Vel Ka Ro · Chương 4 · Cục 5');
  await waitFor(() =>
    expect(screen.getByTestId('history.source').textContent).toBe(
      'VKR classics · Vel Ka Ro · Chapter Four · The last deal',
    ),
  );
});
