import { fireEvent, screen, waitFor, within } from '@testing-library/dom';
import { cleanupWeb, reactIdle, renderWeb } from '../../tests/components/renderWeb';
import i18n from '../platform/i18n';
import { useSavedPositionsStore } from './savedPositionsStore';
import { SavedPositionsScreen } from './SavedPositionsScreen';
import type { SavedPosition } from './savedPositions';
import { TEST_FEN, testGroup, testPosition } from './testkit/savedRecords';

const mockPush = jest.fn();
jest.mock('expo-router', () => ({ useRouter: () => ({ push: mockPush }), Stack: { Screen: () => null } }));
jest.mock('@expo/vector-icons/Ionicons', () => () => null);
jest.setTimeout(60000);

const FEN = TEST_FEN;
const group = (id: string, parentId: string | null, updatedAt = 0) => testGroup(id, parentId, updatedAt, `Group ${id}`);
const position = (id: string, groupId: string | null, extra: Partial<SavedPosition> = {}) =>
  testPosition(id, groupId, { title: `Position ${id}`, ...extra });

// The page's buttons take their new handlers in an effect after each render.
const settle = reactIdle;
/** Presses the index-th button with that label (its accessibility label, else its text). */
async function pressLabel(label: string, index = 0) {
  await settle();
  const labelled = document.querySelectorAll<HTMLElement>(`[aria-label="${label}"]`);
  fireEvent.click(labelled.length ? labelled[index] : screen.getAllByRole('button', { name: label })[index]);
}
const shownRows = () => document.querySelectorAll('[data-testid^="saved-position."]').length;

beforeAll(async () => {
  await i18n.changeLanguage('en');
});
beforeEach(() => mockPush.mockClear());
afterEach(cleanupWeb);

test('with nothing saved the empty text shows', () => {
  useSavedPositionsStore.setState({ groups: [], positions: [], _hasHydrated: true });
  renderWeb(<SavedPositionsScreen />);
  screen.getByText('None yet — arrange the board, then tap Save to study later.');
});

test('a group of 95 shows 40, then 80, then all, the button counting what is left', async () => {
  const positions = Array.from({ length: 95 }, (_, i) => position(`p${i}`, 'g'));
  useSavedPositionsStore.setState({ groups: [group('g', null)], positions, _hasHydrated: true });
  renderWeb(<SavedPositionsScreen />);
  expect(shownRows()).toBe(40);
  const more = () => screen.getByTestId('saved-more.g');
  expect(more().textContent).toBe('Show more (55 left)');
  await settle();
  fireEvent.click(more());
  await waitFor(() => expect(shownRows()).toBe(80));
  expect(more().textContent).toBe('Show more (15 left)');
  await settle();
  fireEvent.click(more());
  await waitFor(() => expect(shownRows()).toBe(95));
  expect(screen.queryByTestId('saved-more.g')).toBeNull();
});

test('rows say what they hold and open where they should', async () => {
  const tree = [
    {
      uci: 'a0a1',
      children: [
        { uci: 'e9e8', children: [] },
        { uci: 'd9d8', children: [] },
      ],
    },
  ];
  useSavedPositionsStore.setState({
    groups: [],
    positions: [
      position('line', null, { uciMoves: ['a0a1', 'e9e8'] }),
      position('tree', null, { uciMoves: ['a0a1', 'e9e8'], moveTree: tree }),
      position('bare', null),
    ],
    _hasHydrated: true,
  });
  renderWeb(<SavedPositionsScreen />);
  screen.getByText('2 moves');
  screen.getByText('2 moves · has variations');
  screen.getByText('Ungrouped');

  await pressLabel('Play', 0);
  const review = new URL(String(mockPush.mock.calls.at(-1)?.[0]), 'corvessa://app');
  expect(review.pathname).toBe('/game-review');
  expect(Object.fromEntries(review.searchParams)).toEqual({
    fen: FEN,
    moves: 'a0a1 e9e8',
    title: 'Position line',
    savedId: 'line',
  });
  await pressLabel('Play', 2);
  expect(String(mockPush.mock.calls.at(-1)?.[0]).startsWith('/play?')).toBe(true);
  await pressLabel('Open to edit: Position bare');
  expect(mockPush.mock.calls.at(-1)?.[0]).toBe('/board-setup?id=bare');
});

test('deleting a group asks first, counting every group below it; its positions become ungrouped', async () => {
  useSavedPositionsStore.setState({
    groups: [group('top', null), group('mid', 'top'), group('low', 'mid')],
    positions: [position('p', 'low')],
    _hasHydrated: true,
  });
  renderWeb(<SavedPositionsScreen />);
  await pressLabel('Delete group', 0);
  await screen.findByText('Delete “Group top” and 2 subgroup(s)? Positions in them become ungrouped.');
  await settle();
  fireEvent.click(within(screen.getByRole('alert')).getByText('Delete group'));
  await waitFor(() => expect(useSavedPositionsStore.getState().groups).toEqual([]));
  expect(useSavedPositionsStore.getState().positions[0].groupId).toBeNull();
  await screen.findByText('Ungrouped');
});

test('a subgroup made from a card goes under it and moves the parent up among its siblings', async () => {
  useSavedPositionsStore.setState({
    groups: [group('late', null, 20), group('early', null, 10)],
    positions: [],
    _hasHydrated: true,
  });
  renderWeb(<SavedPositionsScreen />);
  // The cards in order of activity: "late" first, so its button comes first.
  await pressLabel('Create subgroup', 1);
  await screen.findByText('Under “Group early”');
  fireEvent.change(screen.getByTestId('saved-positions.group-name'), { target: { value: 'Child' } });
  await pressLabel('Save');
  await waitFor(() => expect(useSavedPositionsStore.getState().groups).toHaveLength(3));
  const groups = useSavedPositionsStore.getState().groups;
  expect(groups[0].title).toBe('Child');
  expect(groups[0].parentId).toBe('early');
  const cards = () =>
    [...document.querySelectorAll('[data-testid^="saved-group."]')].map((e) => e.getAttribute('data-testid'));
  await waitFor(() =>
    expect(cards()).toEqual(['saved-group.early', `saved-group.${groups[0].id}`, 'saved-group.late']),
  );
});

test('renaming keeps the place; changing the group to a new one creates it first', async () => {
  useSavedPositionsStore.setState({
    groups: [group('g', null)],
    positions: [position('a', 'g'), position('b', 'g')],
    _hasHydrated: true,
  });
  renderWeb(<SavedPositionsScreen />);
  await pressLabel('Rename', 1);
  const field = await screen.findByDisplayValue('Position b');
  fireEvent.change(field, { target: { value: '  Renamed ' } });
  await pressLabel('Save');
  await waitFor(() =>
    expect(useSavedPositionsStore.getState().positions.map((p) => p.title)).toEqual(['Position a', 'Renamed']),
  );

  await pressLabel('Change group', 0);
  await settle();
  fireEvent.click(screen.getByTestId('group-pick.new'));
  fireEvent.change(await screen.findByTestId('group-pick.new-name'), { target: { value: 'Fresh' } });
  await pressLabel('Save');
  await waitFor(() => expect(useSavedPositionsStore.getState().groups).toHaveLength(2));
  const { groups, positions } = useSavedPositionsStore.getState();
  expect([groups[0].title, groups[0].parentId]).toEqual(['Fresh', null]);
  expect(positions.map((p) => [p.title, p.groupId])).toEqual([
    ['Position a', groups[0].id],
    ['Renamed', 'g'],
  ]);
});
