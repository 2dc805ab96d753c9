import { fireEvent, screen, waitFor } from '@testing-library/dom';
import { Text } from 'react-native';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, renderRoutes } from './renderWeb';
import { HOME_ENTRIES, HomeScreen, SHARE_COPIED_MS, homeEntryTestId } from '../../web/books/HomeScreen';
import { useAccessConfigStore } from '../../web/platform/accessConfigStore';
import { createRecordingAnalytics, setAnalyticsSink, type RecordedAnalytics } from '../../web/platform/analytics';

// Icon fonts load through the asset registry, which jsdom does not have; the
// glyph's name stands in for it.
jest.mock('@expo/vector-icons/Ionicons', () => {
  const { Text } = require('react-native');
  return { __esModule: true, default: ({ name }: { name: string }) => <Text testID="icon">{name}</Text> };
});

const SHARE_URL = 'https://example.test/app';
const SHARE_LABEL = 'Share the app. Send the download link to your xiangqi friends';
const COPIED_LABEL = 'Download link copied to clipboard';

let analytics: RecordedAnalytics;

// The copied period runs on the mocked clock; renders still come on real
// macrotasks, so checks poll on the real clock.
const realSetTimeout = setTimeout;
async function until(check: () => boolean, what: string) {
  for (let i = 0; i < 200; i++) {
    if (check()) return;
    await new Promise((r) => realSetTimeout(r, 10));
  }
  throw new Error(`never happened: ${what}`);
}
const labelIs = (el: HTMLElement, label: string) => () => el.getAttribute('aria-label') === label;

function renderHome(element = <HomeScreen />) {
  return renderRoutes({
    index: () => element,
    play: () => <Text testID="play-screen">play</Text>,
  } as never);
}

// The web view either offers a share sheet or only a clipboard.
function setNavigator(share: (() => Promise<void>) | undefined, writeText: () => Promise<void>) {
  Object.defineProperty(window.navigator, 'share', { value: share, configurable: true });
  Object.defineProperty(window.navigator, 'clipboard', {
    value: { writeText: jest.fn(writeText) },
    configurable: true,
  });
}

beforeAll(async () => {
  await i18n.changeLanguage('en');
});

beforeEach(() => {
  analytics = createRecordingAnalytics();
  setAnalyticsSink(analytics);
  useAccessConfigStore.setState({ appShareUrl: SHARE_URL });
  setNavigator(undefined, () => Promise.resolve());
});

afterEach(() => {
  cleanupWeb();
  jest.useRealTimers();
});

test('header and the play card, which leads to the play screen', async () => {
  renderHome();
  await screen.findByTestId('aso.screen.home', {}, { timeout: 15000 });
  for (const text of [
    'XIANGQI LIBRARY',
    'Corvessa',
    'Classic manuals — 4000+ problems, study lines and play vs engine',
  ]) {
    expect(screen.getByText(text)).toBeTruthy();
  }
  expect(screen.getByLabelText('Replay button guide')).toBeTruthy();

  // Screens that are not there yet have no card.
  const cards = screen.getAllByTestId(/^home\.entry\./);
  expect(cards.map((c) => c.getAttribute('data-testid'))).toEqual([
    homeEntryTestId('play'),
    homeEntryTestId('setup-board'),
    homeEntryTestId('add-book'),
    homeEntryTestId('saved-positions'),
    homeEntryTestId('review'),
  ]);
  const play = cards[0];
  expect(play.getAttribute('aria-label')).toBe('Play vs engine. Challenge the Pikafish engine on your device');
  expect(play.getAttribute('href')).toBe('/play');
  expect(play.textContent).toContain('hardware-chip-outline');

  fireEvent.click(play);
  await screen.findByTestId('play-screen');
});

test('switching an entry on adds its card, in the listed order', async () => {
  renderHome(<HomeScreen entries={HOME_ENTRIES.map((e) => ({ ...e, available: true }))} />);
  await screen.findByTestId('aso.screen.home', {}, { timeout: 15000 });
  const cards = screen.getAllByTestId(/^home\.entry\./);
  expect(cards.map((c) => [c.getAttribute('href'), c.getAttribute('aria-label')])).toEqual([
    ['/play', 'Play vs engine. Challenge the Pikafish engine on your device'],
    ['/board-setup', 'Custom position. Arrange pieces, or paste/pick a board photo'],
    ['/add-book', 'Add a book. Import XQF, PGN, CBL, or CBR files as your own book'],
    ['/saved-positions', 'Saved positions. Reopen saved setups, groups, and XQF lines'],
    ['/review', 'Review. Due problems and bookmarked studies'],
  ]);
});

test('share button: the copied state lasts 2000 ms from the latest copy', async () => {
  renderHome();
  const button = await screen.findByTestId('home.shareApp', {}, { timeout: 15000 });
  expect(button.getAttribute('aria-label')).toBe(SHARE_LABEL);
  jest.useFakeTimers();

  fireEvent.click(button);
  await until(labelIs(button, COPIED_LABEL), 'copied');
  expect(button.textContent).toBe('checkmark');
  const message = `${i18n.t('share.appIntro')}\n${SHARE_URL}`;
  expect(window.navigator.clipboard.writeText).toHaveBeenCalledWith(message);

  jest.advanceTimersByTime(SHARE_COPIED_MS - 500);
  fireEvent.click(button);
  await until(() => analytics.events.length === 2, 'second share');
  // The first copy's period would have ended here; the second one's has not.
  jest.advanceTimersByTime(SHARE_COPIED_MS - 1);
  await new Promise((r) => realSetTimeout(r, 50));
  expect(button.getAttribute('aria-label')).toBe(COPIED_LABEL);
  jest.advanceTimersByTime(1);
  await until(labelIs(button, SHARE_LABEL), 'back to share');
  expect(button.textContent).toBe('share-social-outline');

  expect(analytics.events).toEqual([
    { name: 'share_app', params: { source: 'home_header', result: 'copied' } },
    { name: 'share_app', params: { source: 'home_header', result: 'copied' } },
  ]);
});

test.each([
  ['a share sheet that shares', () => Promise.resolve(), undefined, 'shared'],
  [
    'a share sheet that is cancelled',
    () => Promise.reject(Object.assign(new Error('x'), { name: 'AbortError' })),
    undefined,
    'cancelled',
  ],
  ['a clipboard that refuses', undefined, () => Promise.reject(new Error('denied')), 'error'],
] as const)('share button with %s: reported, no copied state', async (_name, share, writeText, result) => {
  setNavigator(share, writeText ?? (() => Promise.resolve()));
  renderHome();
  const button = await screen.findByTestId('home.shareApp', {}, { timeout: 15000 });
  fireEvent.click(button);
  await waitFor(() =>
    expect(analytics.events).toEqual([{ name: 'share_app', params: { source: 'home_header', result } }]),
  );
  expect(button.getAttribute('aria-label')).toBe(SHARE_LABEL);
});

test('the review card counts the problems due now, "99+" past 99, once the training store is restored', async () => {
  const { useTrainingProgressStore } = require('../../web/training/trainingProgressStore');
  const { dueRecord } = require('../../web/training/testkit/records');
  const records: Record<string, unknown> = {};
  for (let i = 1; i <= 120; i++) records[`vkr:${i}`] = dueRecord(Date.now() - i);
  records['vkr:500'] = dueRecord(Date.now() + 86_400_000);
  useTrainingProgressStore.setState({ records, _hasHydrated: false });
  renderHome();
  const card = await screen.findByTestId(homeEntryTestId('review'), {}, { timeout: 15000 });
  expect(card.getAttribute('aria-label')).toBe('Review. Due problems and bookmarked studies');
  expect(screen.queryByTestId(`${homeEntryTestId('review')}.badge`)).toBeNull();
  useTrainingProgressStore.setState({ _hasHydrated: true });
  await waitFor(() => expect(card.getAttribute('aria-label')).toBe('Review. 120 due for review'));
  expect(screen.getByTestId(`${homeEntryTestId('review')}.badge`).textContent).toBe('99+');
  useTrainingProgressStore.setState({ records: { 'vkr:1': dueRecord(Date.now() - 1) } });
  await waitFor(() => expect(screen.getByTestId(`${homeEntryTestId('review')}.badge`).textContent).toBe('1'));
  useTrainingProgressStore.setState({ records: {}, _hasHydrated: false });
});

test('"Continue reading" shows the last item once the visits are restored, and not for an item the book no longer lists', async () => {
  const { useCatalogVisitStore } = require('../../web/content/catalogVisitStore');
  const { useTrainingProgressStore } = require('../../web/training/trainingProgressStore');
  const { dueRecord } = require('../../web/training/testkit/records');
  const visit = (itemId: number) => ({ catalogKey: 'vkr', itemBookKey: 'vkr', itemId, visitedAt: 1 });
  useTrainingProgressStore.setState({ records: { 'vkr:1': dueRecord(0), 'vkr:2': dueRecord(0) }, _hasHydrated: true });
  useCatalogVisitStore.setState({ recentVisit: visit(3), _hasHydrated: false });
  renderHome();
  await screen.findByTestId('aso.screen.home', {}, { timeout: 15000 });
  expect(screen.queryByTestId('home.continue')).toBeNull();

  useCatalogVisitStore.setState({ _hasHydrated: true });
  const row = await screen.findByTestId('home.continue.row', {}, { timeout: 15000 });
  expect(screen.getByText('CONTINUE READING')).toBeTruthy();
  expect(row.getAttribute('href')).toBe('/book/vkr/3');
  // The item's title, the book and chapter in the interface's language, and the book's progress.
  expect(row.getAttribute('aria-label')).toMatch(/^.+\. .+ · .+\. Solved 2\/31$/);
  const cards = screen.getAllByTestId(/^home\.(continue\.row|entry\..+)$/);
  expect(cards[0]).toBe(row);

  useCatalogVisitStore.setState({ recentVisit: visit(9999) });
  await waitFor(() => expect(screen.queryByTestId('home.continue')).toBeNull());
  useCatalogVisitStore.setState({ recentVisit: null, _hasHydrated: false });
  useTrainingProgressStore.setState({ records: {}, _hasHydrated: false });
});
