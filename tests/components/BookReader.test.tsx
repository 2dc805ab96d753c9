import { act } from 'react';
import { fireEvent, screen, waitFor } from '@testing-library/dom';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, reactIdle, renderWeb } from './renderWeb';
import { BookItemRoute } from '../../web/reader/BookItemRoute';
import { CucViewer } from '../../web/reader/CucViewer';
import { setBookDataClient, type BookDataClient } from '../../web/content/dataClientPort';
import { useStudyProgressStore } from '../../web/reader/studyProgressStore';
import { useBookmarkStore } from '../../web/reader/bookmarkStore';
import { useCatalogVisitStore } from '../../web/content/catalogVisitStore';
import { useLocaleStore } from '../../web/platform/localeStore';
import { createRecordingAnalytics, setAnalyticsSink, type RecordedAnalytics } from '../../web/platform/analytics';
import { plainItem, twoFootnotesItem, variantsItem } from '../../web/xiangqi/testkit/items';
import { useCommentOverlayStore } from '../../web/reader/commentOverlayStore';
import type { Cuc } from '../../web/xiangqi/cuc';

jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
jest.mock('expo-audio', () => ({ setAudioModeAsync: jest.fn(async () => {}), createAudioPlayer: jest.fn() }));
const mockRoute: { params: Record<string, string>; setParams: jest.Mock; push: jest.Mock } = {
  params: {},
  setParams: jest.fn(),
  push: jest.fn(),
};
jest.mock('expo-router', () => ({
  Stack: { Screen: ({ options }: { options?: { headerRight?: () => unknown } }) => options?.headerRight?.() ?? null },
  useRouter: () => ({ push: mockRoute.push, setParams: mockRoute.setParams }),
  useLocalSearchParams: () => mockRoute.params,
}));
type BoardProps = {
  choiceArrows?: readonly { label?: string; studied?: boolean }[];
  onChoicePress?: (i: number) => void;
  lastMove?: unknown;
};
const mockBoard: { props: BoardProps | null } = { props: null };
jest.mock('../../web/board/XiangqiBoard', () => ({
  XiangqiBoard: (props: BoardProps & { testID?: string }) => {
    mockBoard.props = props;
    return require('react').createElement('div', { 'data-testid': props.testID });
  },
}));

jest.setTimeout(60000);

const BOOK = 'fan-gong-ma-zhuan-ji';
let items: Record<number, Cuc | Error>;
let analytics: RecordedAnalytics;

function fakeClient(): BookDataClient {
  const cache = new Map<string, unknown>();
  return {
    itemEncPath: (key, id) => `${key}/bai-${String(id).padStart(3, '0')}.enc`,
    xqipuEncPath: () => 'x',
    commentOverlayEncPath: (key, loc) => `${key}/comments.${loc}.enc`,
    peekEncryptedCuc: (path) => cache.get(path),
    loadEncryptedText: async () => '{}',
    loadEncryptedCuc: async (path) => {
      const id = Number(/bai-(\d+)/.exec(path)![1]);
      const item = items[id];
      if (item instanceof Error) throw item;
      if (!item) throw Object.assign(new Error('HTTP 404'), { name: 'DataFetchError', status: 404, offline: false });
      cache.set(path, item);
      return item;
    },
  };
}

// Keys typed on the page bubble up to the window, where the reader listens.
const key = (k: string) => act(() => void fireEvent.keyDown(document.body, { key: k }));
const status = () => screen.getByTestId('reader.status').getAttribute('aria-label');
const MAIN = '{"type":"main"}';
/** Presses a key and waits for the reader to show `want` (stack key, "#", step, "/", last step). */
async function press(k: string, want: string) {
  key(k);
  await waitFor(() => expect(status()).toBe(want));
}
async function pressTimes(k: string, n: number, stack: string, from: number, max: number) {
  for (let i = 1; i <= n; i++) await press(k, `${stack}#${from + i}/${max}`);
}
// Keys and presses reach handlers that effects put in place after each render.
const settle = reactIdle;
const find = (id: string) => screen.findByTestId(id, {}, { timeout: 15000 });
/** The reader on screen with its key listener in place (effects run after the paint). */
async function openReader() {
  renderWeb(<BookItemRoute mode="study" />);
  await find('reader.status');
  await settle();
}

beforeAll(async () => {
  await i18n.changeLanguage('en');
  useLocaleStore.setState({ preference: 'en' });
});
beforeEach(() => {
  items = { 1: twoFootnotesItem(1), 2: variantsItem(2) };
  setBookDataClient(fakeClient());
  analytics = createRecordingAnalytics();
  setAnalyticsSink(analytics);
  useStudyProgressStore.setState({ studied: {} });
  useBookmarkStore.setState({ bookmarks: {} });
  mockRoute.params = { bookKey: BOOK, id: '1' };
  mockRoute.setParams.mockReset();
  mockRoute.push.mockReset();
});
afterEach(() => {
  cleanupWeb();
  setBookDataClient(null);
});

test('keys step to a fork, "1" picks, ← returns to the fork; keys in a field are ignored', async () => {
  await openReader();
  expect(status()).toBe(`${MAIN}#0/4`);
  await pressTimes('ArrowRight', 4, MAIN, 0, 4);
  expect(mockBoard.props?.choiceArrows?.map((a) => a.label)).toEqual(['1', '2']);
  expect(screen.getByLabelText('Choose a branch')).toBeTruthy();
  expect(screen.getAllByLabelText(/^Choose branch \d$/)).toHaveLength(2);
  // "Next" among two choices does nothing.
  key('ArrowRight');
  await settle();
  expect(status()).toBe(`${MAIN}#4/4`);

  const input = document.createElement('input');
  document.body.appendChild(input);
  act(() => void fireEvent.keyDown(input, { key: '1' }));
  await settle();
  expect(status()).toBe(`${MAIN}#4/4`);
  input.remove();

  await press('1', `${MAIN}/{"type":"footnote","footnoteId":"a"}#1/2`);
  await press('ArrowLeft', `${MAIN}#4/4`);
  expect(mockBoard.props?.choiceArrows).toHaveLength(2);
  await press('Home', `${MAIN}#0/4`);
  await press('End', `${MAIN}/{"type":"footnote","footnoteId":"b"}#4/4`);

  // The visit and the view are recorded once the item is on screen.
  expect(useCatalogVisitStore.getState().recentVisit).toMatchObject({ catalogKey: BOOK, itemBookKey: BOOK, itemId: 1 });
  expect(analytics.events).toContainEqual({ name: 'view_item', params: { book_key: BOOK, item_id: 1, mode: 'study' } });
});

test('a branch read to its end is marked studied, shown on its arrow, and restudy clears it', async () => {
  await openReader();
  await pressTimes('ArrowRight', 4, MAIN, 0, 4);
  const b = `${MAIN}/{"type":"footnote","footnoteId":"b"}`;
  await press('2', `${b}#1/4`);
  await pressTimes(']', 3, b, 1, 4);
  const branch = `${BOOK}:1@0/{"type":"main"}/{"type":"footnote","footnoteId":"b"}`;
  await waitFor(() => expect(useStudyProgressStore.getState().studied[branch]).toBeDefined());
  expect(useStudyProgressStore.getState().studied[`${BOOK}:1@0/{"type":"main"}`]).toBeDefined();
  await press('Home', `${MAIN}#4/4`);
  await waitFor(() => expect(mockBoard.props?.choiceArrows?.map((a) => a.studied)).toEqual([false, true]));

  await press('2', `${b}#1/4`);
  await pressTimes(']', 3, b, 1, 4);
  act(() => void fireEvent.click(screen.getByLabelText('Restudy this branch')));
  await waitFor(() => expect(status()).toBe(`${b}#0/4`));
  expect(useStudyProgressStore.getState().studied[branch]).toBeUndefined();
});

test('the tree lists the variants, marks a studied one and jumps to a row', async () => {
  mockRoute.params = { bookKey: BOOK, id: '2' };
  await openReader();
  // jsdom has no layout, so the window reads narrow: the tree is on its tab.
  act(() => void fireEvent.click(screen.getByTestId('aso.cuc-tab.variants')));
  await find('aso.move-list');
  const rows = screen.getAllByTestId(/^reader\.tree\./);
  expect(rows.map((r) => r.getAttribute('aria-label'))).toHaveLength(5);
  const v2 = '{"type":"main"}/{"type":"footnote","footnoteId":"v"}/{"type":"variant","label":"2"}';
  act(() => void fireEvent.click(screen.getByTestId(`reader.tree.${v2}`)));
  await waitFor(() => expect(status()).toBe(`${v2}#1/2`));
  expect(screen.queryByTestId('aso.move-list')).toBeNull();
  await press('ArrowRight', `${v2}#2/2`);
  act(() => void fireEvent.click(screen.getByTestId('aso.cuc-tab.variants')));
  await waitFor(() => expect(screen.getAllByTestId('reader.tree.studied')).toHaveLength(1));
});

test('bookmark toggles; a missing item and a failed load say so', async () => {
  await openReader();
  act(() => void fireEvent.click(screen.getByLabelText('Save problem')));
  expect(Object.keys(useBookmarkStore.getState().bookmarks)).toEqual([`${BOOK}:1`]);
  const remove = await screen.findByLabelText('Remove bookmark');
  act(() => void fireEvent.click(remove));
  expect(useBookmarkStore.getState().bookmarks).toEqual({});
  cleanupWeb();

  mockRoute.params = { bookKey: BOOK, id: '3' };
  renderWeb(<BookItemRoute mode="study" />);
  expect((await find('reader.missing')).textContent).toMatch(/Could not find problem #3\./);
  cleanupWeb();

  items[3] = Object.assign(new Error('offline'), { name: 'DataFetchError', offline: true });
  renderWeb(<BookItemRoute mode="study" />);
  expect((await find('reader.error')).textContent).toBe(i18n.t('common.noInternet'));
  cleanupWeb();

  mockRoute.params = { bookKey: 'no-such-book', id: '1' };
  renderWeb(<BookItemRoute mode="study" />);
  expect(await screen.findByText('Book not found')).toBeTruthy();
});

test('a load that learnt no status says its real reason, not always "no internet"', async () => {
  const cases: [string | undefined, string][] = [
    [undefined, 'common.noInternet'],
    ['offline', 'common.noInternet'],
    ['dropped', 'common.connectionDropped'],
    ['redirect', 'common.redirectRefused'],
    ['tooLarge', 'common.bodyTooLarge'],
  ];
  for (const [reason, key] of cases) {
    items[1] = Object.assign(new Error(String(reason)), { name: 'DataFetchError', offline: true, reason });
    renderWeb(<BookItemRoute mode="study" />);
    expect((await find('reader.error')).textContent).toBe(i18n.t(key));
    cleanupWeb();
  }
});

test('a failed load offers "Try again", which loads the item once the connection is back', async () => {
  const offline = Object.assign(new Error('offline'), { name: 'DataFetchError', offline: true });
  items[1] = offline;
  renderWeb(<BookItemRoute mode="study" />);
  expect((await find('reader.error')).textContent).toBe(i18n.t('common.noInternet'));
  // Still failing: the error stays, with the button, and nothing is recorded as viewed.
  act(() => void fireEvent.click(screen.getByRole('button', { name: 'Try again' })));
  await find('reader.error');
  expect(screen.getByTestId('reader.retry')).toBeTruthy();
  expect(analytics.events.filter((e) => e.name === 'view_item')).toEqual([]);

  items[1] = twoFootnotesItem(1);
  act(() => void fireEvent.click(screen.getByTestId('reader.retry')));
  await find('reader.status');
  expect(status()).toBe(`${MAIN}#0/4`);
  expect(screen.queryByTestId('reader.error')).toBeNull();
  expect(analytics.events).toContainEqual({ name: 'view_item', params: { book_key: BOOK, item_id: 1, mode: 'study' } });
});

test('paging records the visit and replaces the id; prefetch failures stay quiet', async () => {
  items[2] = Object.assign(new Error('HTTP 503'), { name: 'DataFetchError', status: 503, offline: false });
  await openReader();
  await waitFor(() => expect(useCatalogVisitStore.getState().recentVisit?.itemId).toBe(1));
  act(() => void fireEvent.click(screen.getByTestId('reader.pager.next')));
  await waitFor(() => expect(mockRoute.setParams).toHaveBeenCalled());
  expect(mockRoute.setParams).toHaveBeenCalledWith({ id: '2' });
  expect(useCatalogVisitStore.getState().lastByCatalog[BOOK]).toEqual({ itemBookKey: BOOK, itemId: 2 });
});

test('auto-play runs on an openings book; "next" during a run switches it off and steps once', async () => {
  items = { 1: plainItem(1) };
  await openReader();
  const auto = screen.getByLabelText('Auto-play moves');
  act(() => void fireEvent.click(auto));
  // The first move is made at once, the next 1.4 s later.
  await waitFor(() => expect(status()).toBe(`${MAIN}#1/6`));
  await waitFor(() => expect(status()).toBe(`${MAIN}#2/6`), { timeout: 3000 });
  expect(screen.getByLabelText('Pause')).toBeTruthy();
  act(() => void fireEvent.click(screen.getByLabelText('Next move')));
  await waitFor(() => expect(status()).toBe(`${MAIN}#3/6`));
  expect(screen.getByLabelText('Auto-play moves')).toBeTruthy();
  await new Promise((r) => setTimeout(r, 1800));
  expect(status()).toBe(`${MAIN}#3/6`);
});

test('auto-play switched on at a line’s end replays the line from its start, branch choices or not', async () => {
  await openReader();
  await pressTimes('ArrowRight', 4, MAIN, 0, 4);
  // The main line's end offers its two branches.
  expect(mockBoard.props?.choiceArrows).toHaveLength(2);
  act(() => void fireEvent.click(screen.getByLabelText('Auto-play moves')));
  await waitFor(() => expect(status()).toBe(`${MAIN}#1/4`));
});

test('a personal-book item’s own comments: shown, cleaned, in Chinese; not in English, where only translations show', async () => {
  const own = plainItem(7);
  own.mainline.moves[0] = { ...own.mainline.moves[0], comment: undefined, note: '  中炮开局  ' };
  for (const [locale, want] of [
    ['zh', '中炮开局'],
    ['en', null],
  ] as const) {
    useLocaleStore.setState({ preference: locale });
    renderWeb(<CucViewer cuc={own} title="My game" recordKey="user-book:uitem-1" />);
    await find('reader.status');
    await settle();
    key('ArrowRight');
    await waitFor(() => expect(status()).toBe(`${MAIN}#1/6`));
    await settle();
    expect(screen.queryByTestId('reader.comment.text')?.textContent ?? null).toBe(want);
    cleanupWeb();
  }
  useLocaleStore.setState({ preference: 'en' });
});

test('settings: comments switch and its event; narration settings only for books with narration', async () => {
  await openReader();
  act(() => void fireEvent.click(screen.getByLabelText('Settings')));
  const comments = await screen.findByRole('switch', { name: /^Comments\./ });
  expect(screen.getByRole('switch', { name: /^Read comments\./ })).toBeTruthy();
  // In English the switch says why it reads nothing.
  expect(screen.getByTestId('cuc.narrationLanguage').textContent).toBe(
    'Spoken comments are read only when the app language is Vietnamese.',
  );
  act(() => void fireEvent.click(comments));
  await waitFor(() => expect(useCommentOverlayStore.getState().showComments).toBe(false));
  expect(analytics.events).toContainEqual({
    name: 'preference_change',
    params: { kind: 'comment_visible', value: 'off' },
  });
  act(() => void fireEvent.click(screen.getByText('1.5×')));
  await waitFor(() => expect(useCommentOverlayStore.getState().commentAudioRate).toBe(1.5));
  useCommentOverlayStore.setState({ showComments: true, commentAudioRate: 1 });
  cleanupWeb();

  mockRoute.params = { bookKey: 'sat-pha-sha-zhao-da-quan', id: '1' };
  items = { 1: plainItem(1) };
  await openReader();
  act(() => void fireEvent.click(screen.getByLabelText('Settings')));
  await screen.findByRole('switch', { name: /^Comments\./ });
  expect(screen.queryByRole('switch', { name: /^Read comments\./ })).toBeNull();
  expect(screen.queryByLabelText('Auto-play moves')).toBeNull();
});

test.each([
  [
    'thirty thousand rows',
    {
      ...twoFootnotesItem(1),
      mainline: {
        label: 'm',
        endsAtFigure: 1,
        moves: Array.from({ length: 30_000 }, (_, i) => ({ step: i + 1, red: 'P2-5', black: null })),
      },
    },
  ],
  ['rows that are null', { ...twoFootnotesItem(1), mainline: { label: 'm', endsAtFigure: 1, moves: [null] } }],
  ['another item served in its place', twoFootnotesItem(7)],
  [
    'two red kings',
    { ...twoFootnotesItem(1), initialFen: 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2K2C1/9/RNBAKABNR w - - 0 1' },
  ],
])('a damaged item (%s) shows the error state, never a blank page', async (_what, damaged) => {
  items[1] = damaged as unknown as Cuc;
  mockBoard.props = null;
  renderWeb(<BookItemRoute mode="study" />);
  expect((await find('reader.error')).textContent).toBe(i18n.t('common.itemDamaged'));
  expect(mockBoard.props).toBeNull();
});
