// The catalogue draws only the rows whose content changed: opening a chapter,
// a new training record or a new last visit must not draw every row again (the
// longest catalogue holds 1,348 items).
import { fireEvent, screen, waitFor } from '@testing-library/dom';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, renderWeb } from './renderWeb';
import { BookCatalogScreen } from '../../web/books/BookCatalogScreen';
import { useTrainingProgressStore } from '../../web/training/trainingProgressStore';
import { useCatalogVisitStore } from '../../web/content/catalogVisitStore';
import { useLocaleStore } from '../../web/platform/localeStore';
import { getBookIndex } from '../../web/content/bookRegistry';
import { DAY_MS } from '../../web/training/srs';
import { dueRecord } from '../../web/training/testkit/records';

/** Item row draws, by item key, since the last reset. */
const mockDrawn: string[] = [];
jest.mock('../../web/books/CatalogRows', () => {
  const React = require('react');
  const actual = jest.requireActual('../../web/books/CatalogRows');
  const inner = actual.CatalogItemRow.type;
  return {
    ...actual,
    CatalogItemRow: React.memo((props: { item: { bookKey: string; id: number } }) => {
      mockDrawn.push(`${props.item.bookKey}:${props.item.id}`);
      return inner(props);
    }),
  };
});
jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
jest.mock('expo-router', () => {
  const React = require('react');
  const router = { push: jest.fn(), setParams: jest.fn(), back: jest.fn() };
  return {
    Stack: { Screen: () => null },
    useRouter: () => router,
    useFocusEffect: (effect: () => void) => React.useEffect(effect, [effect]),
  };
});
jest.setTimeout(60000);

// Six short chapters: two of them open fit in the rows drawn first.
const BOOK = 'vkr';
const index = getBookIndex(BOOK);
const drawnItems = () => screen.queryAllByTestId(/^catalog\.item\./).map((e) => e.dataset.testid!.slice(13));

// Vietnamese titles are the index's own, so no overlay arrives part-way through.
beforeAll(async () => {
  await i18n.changeLanguage('vi');
  useLocaleStore.setState({ preference: 'vi' } as never);
});
beforeEach(() => {
  useTrainingProgressStore.setState({ records: {} });
  useCatalogVisitStore.setState({ lastByCatalog: {}, recentVisit: null, _hasHydrated: true });
});
afterEach(() => cleanupWeb());

test('opening chapters, a new record and a new last visit draw only the rows they change', async () => {
  const [first, second] = index.groups;
  renderWeb(<BookCatalogScreen bookKey={BOOK} guideSeen />);
  fireEvent.click(await screen.findByTestId(`catalog.group.${first.key}`));
  await screen.findByTestId(`catalog.item.${BOOK}:${first.itemIds[0]}`);
  const shown = drawnItems();
  expect(shown.length).toBe(first.itemIds.length);

  // A second chapter opened: the first chapter's rows on screen stay as drawn.
  mockDrawn.length = 0;
  fireEvent.click(screen.getByTestId(`catalog.group.${second.key}`));
  await waitFor(() =>
    expect(screen.getByTestId(`catalog.group.${second.key}`).getAttribute('aria-expanded')).toBe('true'),
  );
  await waitFor(() => expect(mockDrawn.length).toBeGreaterThan(0));
  expect(mockDrawn.filter((key) => shown.includes(key))).toEqual([]);

  // A solve: one row takes its mark, the others are left alone.
  const solved = `${BOOK}:${first.itemIds[1]}`;
  mockDrawn.length = 0;
  useTrainingProgressStore.setState({ records: { [solved]: dueRecord(Date.now() + DAY_MS) } });
  await waitFor(() => expect(screen.getByTestId(`catalog.mark.${solved}`).textContent).toBe('✓'));
  expect(mockDrawn).toEqual([solved]);

  // A new last visit redraws the old and the new last item alone.
  for (const [from, to] of [
    [null, first.itemIds[2]],
    [first.itemIds[2], first.itemIds[4]],
  ] as const) {
    mockDrawn.length = 0;
    useCatalogVisitStore.getState().setLastVisit(BOOK, { itemBookKey: BOOK, itemId: to });
    await waitFor(() =>
      expect(screen.getByTestId(`catalog.item.${BOOK}:${to}`).getAttribute('aria-current')).toBe('location'),
    );
    expect(mockDrawn.sort()).toEqual(
      [from, to]
        .filter((id) => id !== null)
        .map((id) => `${BOOK}:${id}`)
        .sort(),
    );
  }
});
