// What one reader action draws again: a step along a line leaves the branch
// tree alone, and a move to another branch redraws only the rows whose look
// changed. Texts are recorded as the page's text component draws them.
import { fireEvent, screen, waitFor } from '@testing-library/dom';
import { cleanupWeb, reactIdle, renderWeb } from '../../tests/components/renderWeb';
import i18n from '../platform/i18n';
import { useLocaleStore } from '../platform/localeStore';
import { variantsItem } from '../xiangqi/testkit/items';
import { CucViewer } from './CucViewer';
import { useStudyProgressStore } from './studyProgressStore';

const mockDrawn: string[] = [];
jest.mock('../platform/ThemedText', () => {
  const actual = jest.requireActual('../platform/ThemedText');
  const text = (children: unknown): string =>
    Array.isArray(children) ? children.map(text).join('') : children == null ? '' : String(children);
  return {
    ...actual,
    ThemedText: (props: { children?: unknown }) => {
      mockDrawn.push(text(props.children));
      return actual.ThemedText(props);
    },
  };
});
jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
jest.mock('expo-audio', () => ({ setAudioModeAsync: jest.fn(async () => {}), createAudioPlayer: jest.fn() }));
jest.mock('expo-router', () => ({
  Stack: { Screen: () => null },
  useRouter: () => ({ push: jest.fn(), setParams: jest.fn() }),
}));
jest.mock('../board/XiangqiBoard', () => ({
  EMPTY_CHOICE_ARROWS: [],
  XiangqiBoard: () => null,
}));

jest.setTimeout(60000);

const MAIN = '{"type":"main"}';
const status = () => screen.getByTestId('reader.status').getAttribute('aria-label');
/** The title of every row of the branch tree, by its frames. */
function rowTitles(): Map<string, string> {
  const rows = [...document.querySelectorAll('[data-testid^="reader.tree."]')] as HTMLElement[];
  return new Map(
    rows
      .filter((r) => r.getAttribute('data-testid') !== 'reader.tree.studied')
      .map((r) => [r.getAttribute('data-testid')!.slice('reader.tree.'.length), r.getAttribute('aria-label')!]),
  );
}
/** The tree's row titles drawn since the last call. */
function rowsDrawn(titles: Map<string, string>): string[] {
  const all = new Set(titles.values());
  const out = mockDrawn.filter((t) => all.has(t)).sort();
  mockDrawn.length = 0;
  return out;
}

beforeAll(async () => {
  await i18n.changeLanguage('en');
  useLocaleStore.setState({ preference: 'en' });
  // A wide window: the tree stays beside the board while the reader moves.
  for (const [name, value] of [
    ['clientWidth', 1200],
    ['clientHeight', 820],
  ] as const)
    Object.defineProperty(document.documentElement, name, { value, configurable: true });
  window.dispatchEvent(new Event('resize'));
});
afterEach(() => cleanupWeb());

test('a step along a line draws no tree row again; a studied mark or another branch redraws only the rows that changed', async () => {
  useStudyProgressStore.setState({ studied: {} });
  renderWeb(<CucViewer cuc={variantsItem(2)} title="Item" recordKey="book:2" />);
  await screen.findByTestId('reader.status');
  await reactIdle();
  const titles = rowTitles();
  const v = `${MAIN}/{"type":"footnote","footnoteId":"v"}`;
  const x1 = `${v}/{"type":"variant","label":"1"}/{"type":"footnote","footnoteId":"x"}/{"type":"variant","label":"1"}`;
  const x2 = `${v}/{"type":"variant","label":"1"}/{"type":"footnote","footnoteId":"x"}/{"type":"variant","label":"2"}`;
  expect(titles.has(x1) && titles.has(x2)).toBe(true);
  rowsDrawn(titles);

  fireEvent.keyDown(document.body, { key: 'ArrowRight' });
  await waitFor(() => expect(status()).toBe(`${MAIN}#1/4`));
  await reactIdle();
  expect(rowsDrawn(titles)).toEqual([]);
  // At the line's end the main line is marked studied: only its row takes the mark.
  for (const step of [2, 3, 4]) {
    fireEvent.keyDown(document.body, { key: 'ArrowRight' });
    await waitFor(() => expect(status()).toBe(`${MAIN}#${step}/4`));
  }
  await waitFor(() => expect(screen.queryByTestId('reader.tree.studied')).not.toBeNull());
  await reactIdle();
  expect(rowsDrawn(titles)).toEqual([titles.get(MAIN)]);

  fireEvent.click(screen.getByTestId(`reader.tree.${x1}`));
  await waitFor(() => expect(status()?.startsWith(`${x1}#`)).toBe(true));
  await reactIdle();
  rowsDrawn(titles);
  // From one nested variant to its sibling: the two rows swap their look, and
  // the rows above them (still on the path) and beside them stay as drawn.
  fireEvent.click(screen.getByTestId(`reader.tree.${x2}`));
  await waitFor(() => expect(status()?.startsWith(`${x2}#`)).toBe(true));
  await reactIdle();
  expect(rowsDrawn(titles)).toEqual([titles.get(x1), titles.get(x2)].sort());
});
