import { fireEvent, screen, waitFor } from '@testing-library/dom';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, renderWeb } from './renderWeb';
import { BookCatalogScreen } from '../../web/books/BookCatalogScreen';
import { BookGuideScreen, currentSlide } from '../../web/books/BookGuideScreen';
import { LibraryScreen } from '../../web/books/LibraryScreen';
import { useTrainingProgressStore } from '../../web/training/trainingProgressStore';
import { useCatalogVisitStore } from '../../web/content/catalogVisitStore';
import { useLocaleStore } from '../../web/platform/localeStore';
import { createRecordingAnalytics, setAnalyticsSink, type RecordedAnalytics } from '../../web/platform/analytics';
import { getBookIndex, itemHref } from '../../web/content/bookRegistry';
import { DAY_MS } from '../../web/training/srs';
import { dueRecord } from '../../web/training/testkit/records';

jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
const mockPush = jest.fn();
jest.mock('expo-router', () => {
  const React = require('react');
  return {
    Stack: { Screen: ({ options }: { options?: { headerRight?: () => unknown } }) => options?.headerRight?.() ?? null },
    useRouter: () => ({ push: mockPush, setParams: jest.fn(), back: jest.fn() }),
    useLocalSearchParams: () => ({}),
    useFocusEffect: (effect: () => void) => React.useEffect(effect, [effect]),
    Link: ({ children }: { children: unknown }) => children,
  };
});

jest.setTimeout(60000);
let analytics: RecordedAnalytics;

beforeAll(async () => {
  await i18n.changeLanguage('en');
  useLocaleStore.setState({ preference: 'en' } as never);
});
beforeEach(() => {
  mockPush.mockReset();
  useTrainingProgressStore.setState({ records: {} });
  useCatalogVisitStore.setState({ lastByCatalog: {}, recentVisit: null, _hasHydrated: true });
  analytics = createRecordingAnalytics();
  setAnalyticsSink(analytics);
});
afterEach(() => cleanupWeb());

test('marks from the training records: ● due, ★ mastered, ✓ solved; the progress header counts them', async () => {
  const now = Date.now();
  useTrainingProgressStore.setState({
    records: {
      'qtb:1:1': dueRecord(now - 1000),
      'qtb:1:2': { ...dueRecord(now + DAY_MS), status: 'mastered' },
      'qtb:1:3': dueRecord(now + DAY_MS),
    },
  });
  renderWeb(<BookCatalogScreen bookKey="qtb:1" guideSeen={null} />);
  const mark = (id: number) => screen.queryByTestId(`catalog.mark.qtb:1:${id}`)?.textContent ?? null;
  await waitFor(() => expect(mark(1)).toBe('●'));
  expect([mark(2), mark(3), mark(4)]).toEqual(['★', '✓', null]);
  expect(screen.getByTestId('catalog.progress').textContent).toBe('Solved 3/201 due for review');
  // Solving the due item again: its mark turns without reopening the screen.
  useTrainingProgressStore.getState().recordSolve('qtb:1:1', { mistakes: 0, hintsUsed: 0 }, Date.now());
  await waitFor(() => expect(mark(1)).toBe('✓'));
  await waitFor(() => expect(analytics.events).toContainEqual({ name: 'view_catalog', params: { book_key: 'qtb:1' } }));
});

test("a series catalogue opens at the last visit: its group expanded, items opened with their volume's key", async () => {
  const index = getBookIndex('qtb');
  const second = index.groups[1];
  const id = second.itemIds[2];
  useCatalogVisitStore.setState({ lastByCatalog: { qtb: { itemBookKey: second.bookKey!, itemId: id } } });
  renderWeb(<BookCatalogScreen bookKey="qtb" guideSeen={null} />);
  const row = await screen.findByTestId(`catalog.item.${second.bookKey}:${id}`, {}, { timeout: 10000 });
  expect(row.getAttribute('aria-current')).toBe('location');
  expect(screen.getByTestId(`catalog.group.${second.key}`).getAttribute('aria-expanded')).toBe('true');
  expect(screen.getByTestId(`catalog.group.${index.groups[0].key}`).getAttribute('aria-expanded')).toBe('false');
  const other = second.itemIds[0];
  fireEvent.click(screen.getByTestId(`catalog.item.${second.bookKey}:${other}`));
  expect(mockPush).toHaveBeenCalledWith(itemHref(second.bookKey!, other));
  expect(useCatalogVisitStore.getState().lastByCatalog.qtb).toEqual({ itemBookKey: second.bookKey, itemId: other });
  await waitFor(() =>
    expect(analytics.events).toContainEqual({
      name: 'select_catalog_item',
      params: { book_key: second.bookKey, item_id: other },
    }),
  );
});

test('the guide opens itself once, only when known not to have been seen', async () => {
  renderWeb(<BookCatalogScreen bookKey="shi-yong-can-ju-1" guideSeen={null} />);
  await screen.findByTestId('catalog.guide');
  expect(mockPush).not.toHaveBeenCalled();
  renderWeb(<BookCatalogScreen bookKey="shi-yong-can-ju-1" guideSeen />);
  await screen.findByTestId('catalog.guide');
  expect(mockPush).not.toHaveBeenCalled();
  renderWeb(<BookCatalogScreen bookKey="shi-yong-can-ju-1" guideSeen={false} />);
  await waitFor(() => expect(mockPush).toHaveBeenCalledWith('/book/shi-yong-can-ju-1/guide'));
  expect(mockPush).toHaveBeenCalledTimes(1);
  // A book without a guide has no button and opens nothing.
  mockPush.mockReset();
  renderWeb(<BookCatalogScreen bookKey="vkr" guideSeen={false} />);
  await screen.findByTestId('catalog.list');
  expect(screen.queryByTestId('catalog.guide')).toBeNull();
  expect(mockPush).not.toHaveBeenCalled();
});

test('the guide pager: six steps, Skip gone on the last, finishing marks it seen then leaves', async () => {
  const calls: string[] = [];
  renderWeb(
    <BookGuideScreen
      bookKey="shi-yong-can-ju-1"
      onMarkSeen={() => calls.push('seen')}
      onDone={() => calls.push('done')}
    />,
  );
  expect(screen.getAllByText(/^Step \d of 6$/)).toHaveLength(6);
  for (let i = 0; i < 5; i++) {
    expect(screen.getByTestId('guide.skip')).toBeTruthy();
    fireEvent.click(screen.getByTestId('guide.next'));
  }
  await waitFor(() => expect(screen.queryByTestId('guide.skip')).toBeNull());
  expect(screen.getByTestId('guide.next').textContent).toBe('Open problem list');
  fireEvent.click(screen.getByTestId('guide.next'));
  expect(calls).toEqual(['seen', 'done']);
  // A slide is current once 60 % of it shows.
  expect([
    currentSlide(0, 100, 0),
    currentSlide(39, 100, 0),
    currentSlide(50, 100, 0),
    currentSlide(70, 100, 0),
    currentSlide(250, 100, 2),
  ]).toEqual([0, 0, 0, 1, 2]);
});

test('the library tab: five sections, the first selected, each listing its entries', async () => {
  renderWeb(<LibraryScreen />);
  const tabs = screen.getAllByRole('tab');
  expect(tabs.map((x) => x.getAttribute('data-testid'))).toEqual([
    'library.tab.sat-pha',
    'library.tab.tan-cuoc',
    'library.tab.trung-cuoc',
    'library.tab.khai-cuoc',
    'library.tab.co-pho',
  ]);
  expect(tabs[0].getAttribute('aria-selected')).toBe('true');
  expect(screen.getByTestId('library.section.sat-pha')).toBeTruthy();
  fireEvent.click(tabs[1]);
  await screen.findByTestId('library.section.tan-cuoc');
  expect(screen.getAllByTestId(/^library\.entry\./).length).toBeGreaterThan(0);
});
