import { act, useState } from 'react';
import { fireEvent, screen } from '@testing-library/dom';
import { cleanupWeb, renderWeb } from '../../tests/components/renderWeb';
import i18n from '../platform/i18n';
import { createRecordingAnalytics, setAnalyticsSink } from '../platform/analytics';
import { boardFromFen } from '../xiangqi/board';
import { XiangqiBoard, CHECK_FLASH_MS, type XiangqiBoardProps } from './XiangqiBoard';
import { destsFromMoves } from './moveSelection';
import { BoardSkinPicker } from './BoardSkinPicker';
import { useBoardSkinStore } from './boardSkinStore';
import { useBoardMarks, useBoardSketches } from './useBoardSketches';
import { BOARD_SKINS, DEFAULT_BOARD_SKIN_ID } from './skins';

const board = boardFromFen('4k4/9/9/9/9/9/9/9/9/3KR4 b');
const blackKing = { col: 4, row: 9 };
const byId = (id: string) => document.querySelector(`[data-testid="${id}"]`);

function show(props: Partial<XiangqiBoardProps> = {}) {
  renderWeb(<XiangqiBoard board={board} size={450} {...props} />);
}

beforeAll(async () => {
  await i18n.changeLanguage('en');
});

beforeEach(() => {
  useBoardSkinStore.setState({ boardSkin: DEFAULT_BOARD_SKIN_ID, pieceSkin: 'pc-piece-10' });
});

afterEach(() => {
  cleanupWeb();
  jest.useRealTimers();
});

test('the check ring and banner show for a moment after the checked king changes, never under a victory', () => {
  jest.useFakeTimers();
  show({ checkKingSquare: blackKing });
  expect(byId('board-check-ring')).not.toBeNull();
  expect(screen.getByText('Check')).toBeTruthy();
  expect(screen.getByText('將軍')).toBeTruthy();
  act(() => {
    jest.advanceTimersByTime(CHECK_FLASH_MS - 10);
  });
  expect(byId('board-check-banner')).not.toBeNull();
  act(() => {
    jest.advanceTimersByTime(20);
  });
  expect(byId('board-check-banner')).toBeNull();
  expect(byId('board-check-ring')).toBeNull();
  // A victory hides both, even inside the moment.
  show({ checkKingSquare: blackKing, victoryWinner: 'red' });
  expect(byId('board-check-ring')).toBeNull();
  expect(byId('board-check-banner')).toBeNull();
  expect(screen.getByLabelText('Red wins — Checkmate · 將死')).toBeTruthy();
});

test('the check moment follows changes of the checked king, not new objects for the same square', () => {
  jest.useFakeTimers();
  let setCheck: (sq: { col: number; row: number } | null) => void = () => {};
  function Host() {
    const [sq, set] = useState<{ col: number; row: number } | null>(blackKing);
    setCheck = set;
    return <XiangqiBoard board={board} size={450} checkKingSquare={sq} />;
  }
  renderWeb(<Host />);
  const later = (ms: number) =>
    act(() => {
      jest.advanceTimersByTime(ms);
    });
  later(CHECK_FLASH_MS + 10);
  expect(byId('board-check-ring')).toBeNull();
  act(() => setCheck({ ...blackKing }));
  expect(byId('board-check-ring')).toBeNull();
  act(() => setCheck({ col: 3, row: 0 }));
  expect(byId('board-check-ring')).not.toBeNull();
  later(CHECK_FLASH_MS + 10);
  act(() => setCheck(null));
  act(() => setCheck({ col: 3, row: 0 }));
  expect(byId('board-check-ring')).not.toBeNull();
});

test('the victory overlay closes on a press and stays closed until a new one comes', () => {
  let setWinner: (w: 'red' | 'black' | null) => void = () => {};
  function Host() {
    const [winner, set] = useState<'red' | 'black' | null>('black');
    setWinner = set;
    return <XiangqiBoard board={board} size={450} victoryWinner={winner} />;
  }
  renderWeb(<Host />);
  expect(screen.getByText('Black wins')).toBeTruthy();
  act(() => {
    fireEvent.click(byId('board-victory-overlay')!);
  });
  expect(byId('board-victory-overlay')).toBeNull();
  act(() => setWinner(null));
  act(() => setWinner('red'));
  expect(screen.getByText('Red wins')).toBeTruthy();
});

test('the victory card offers its actions: each runs once and closes the card', () => {
  const review = jest.fn();
  const newGame = jest.fn();
  const actions = [
    { label: 'Game review', onPress: review, testID: 'victory.review' },
    { label: 'New game', onPress: newGame, testID: 'victory.new-game' },
  ];
  for (const [id, ran, other] of [
    ['victory.review', review, newGame],
    ['victory.new-game', newGame, review],
  ] as const) {
    review.mockClear();
    newGame.mockClear();
    show({ victoryWinner: 'red', victoryActions: actions });
    expect(screen.getByText('Game review')).toBeTruthy();
    act(() => {
      fireEvent.click(byId(id)!);
    });
    expect(ran).toHaveBeenCalledTimes(1);
    expect(other).not.toHaveBeenCalled();
    expect(byId('board-victory-overlay')).toBeNull();
    cleanupWeb();
  }
});

test('the river: the given label, else the title on skins without an inscription, else nothing', () => {
  const cases: [string, string | undefined, string | null][] = [
    ['pc-board-2', undefined, 'Corvessa'],
    ['pc-board-2', 'Biến 1', 'Biến 1'],
    ['pc-board-1', undefined, null],
    ['pc-board-1', 'Note', 'Note'],
  ];
  for (const [skin, label, text] of cases) {
    useBoardSkinStore.setState({ boardSkin: skin });
    show({ riverLabel: label });
    if (text) expect(screen.getByText(text)).toBeTruthy();
    else expect(screen.queryByText('Corvessa')).toBeNull();
  }
});

test('a stored skin id that names no skin draws the default skin', () => {
  const uriOf = (id: string) => BOARD_SKINS.find((s) => s.id === id)!.image.uri;
  useBoardSkinStore.setState({ boardSkin: 'pc-board-25' });
  show();
  const wood = byId('board-wood')!.outerHTML;
  expect(wood).toContain(uriOf(DEFAULT_BOARD_SKIN_ID));
  useBoardSkinStore.setState({ boardSkin: 'engraved-wood' });
  show();
  expect(byId('board-wood')!.outerHTML).toContain(uriOf('engraved-wood'));
});

test('presses reach the screen as squares through the square buttons, turned with the board', () => {
  const onSquarePress = jest.fn();
  show({ interactive: true, onSquarePress });
  fireEvent.click(screen.getByLabelText('Red Rook, file 5, rank 10'));
  fireEvent.click(screen.getByLabelText('Black King, file 5, rank 1'));
  show({
    interactive: true,
    onSquarePress,
    flipped: true,
    selectedSquare: { col: 4, row: 0 },
    legalTargetSquares: [{ col: 4, row: 5 }],
  });
  fireEvent.click(screen.getByLabelText('Red Rook, file 5, rank 10, selected'));
  fireEvent.click(screen.getByLabelText('Empty square, file 5, rank 5, legal move'));
  expect(onSquarePress.mock.calls).toEqual([
    [{ col: 4, row: 0 }],
    [{ col: 4, row: 9 }],
    [{ col: 4, row: 0 }],
    [{ col: 4, row: 5 }],
  ]);
  // Without a press handler the board offers no square buttons.
  show({ interactive: true });
  expect(screen.queryByLabelText('Red Rook, file 5, rank 10')).toBeNull();
});

test('with sketching on, pointer presses go to the sketch layer but the square buttons stay for keyboard and screen readers', () => {
  const onSquarePress = jest.fn();
  show({ interactive: true, onSquarePress, onSketchPreview: jest.fn(), onSketchCommit: jest.fn() });
  const layer = byId('board-square-buttons') as HTMLElement;
  expect(layer).not.toBeNull();
  expect(getComputedStyle(layer).pointerEvents).toBe('none');
  expect(byId('board-touch-layer')).toBeNull();
  fireEvent.click(screen.getByLabelText('Red Rook, file 5, rank 10'));
  expect(onSquarePress.mock.calls).toEqual([[{ col: 4, row: 0 }]]);
});

test('the skin picker saves a new choice and reports it; the current one changes nothing', async () => {
  const rec = createRecordingAnalytics();
  setAnalyticsSink(rec);
  renderWeb(<BoardSkinPicker />);
  fireEvent.click(byId(`board-skin-${DEFAULT_BOARD_SKIN_ID}`)!);
  fireEvent.click(byId('board-skin-engraved-wood')!);
  fireEvent.click(byId('piece-skin-pc-piece-10')!);
  fireEvent.click(byId('piece-skin-shark-dark-wood')!);
  await act(async () => {
    await Promise.resolve();
  });
  expect(useBoardSkinStore.getState()).toMatchObject({ boardSkin: 'engraved-wood', pieceSkin: 'shark-dark-wood' });
  expect(rec.events).toEqual([
    { name: 'preference_change', params: { kind: 'board_skin', value: 'engraved-wood' } },
    { name: 'preference_change', params: { kind: 'piece_skin', value: 'shark-dark-wood' } },
  ]);
  expect(screen.getAllByLabelText('Style 35').length).toBe(1);
  setAnalyticsSink(null);
});

test('choice arrows: badges in the reader language, presses by place, with sketching on or off', () => {
  const onChoicePress = jest.fn();
  const move = { from: { col: 4, row: 0 }, to: { col: 4, row: 5 } };
  const arrows = [
    { move, label: 'Cách 2' },
    { move },
    { move: { from: { col: 3, row: 0 }, to: { col: 3, row: 2 } }, label: '1a', studied: true },
  ];
  for (const sketching of [false, true]) {
    onChoicePress.mockReset();
    show({
      choiceArrows: arrows,
      onChoicePress,
      ...(sketching
        ? { onSketchPreview: () => {}, onSketchCommit: () => {}, interactive: true, onSquarePress: () => {} }
        : {}),
    });
    expect(screen.getByText('Var. 2')).toBeTruthy();
    expect(screen.getByText('✓ 1a')).toBeTruthy();
    fireEvent.click(screen.getByLabelText('Choose branch Var. 2'));
    fireEvent.click(screen.getByLabelText('Choose branch 2'));
    fireEvent.click(screen.getByLabelText('Choose branch 1a'));
    expect(onChoicePress.mock.calls).toEqual([[0], [1], [2]]);
  }
});

test('one-point moves show their arrows: last move, hint and better move', () => {
  const step = (from: { col: number; row: number }, to: { col: number; row: number }) => ({ from, to });
  const cases: [string, Partial<XiangqiBoardProps>][] = [
    [
      'last move: king one point up',
      {
        lastMove: {
          side: 'red',
          notation: 'Tg4.1',
          piece: { side: 'red', type: 'Tg' },
          ...step({ col: 3, row: 0 }, { col: 3, row: 1 }),
        },
      },
    ],
    ['hint: chariot one point sideways', { choiceArrows: [{ move: step({ col: 4, row: 0 }, { col: 5, row: 0 }) }] }],
    [
      'better move: king one point back, flipped',
      { flipped: true, choiceArrows: [{ move: step({ col: 4, row: 9 }, { col: 4, row: 8 }), color: '#2563eb' }] },
    ],
  ];
  for (const [name, props] of cases) {
    show(props);
    const arrows = document.querySelectorAll('[data-testid="board-arrow"]');
    expect([name, arrows.length]).toEqual([name, 1]);
    // A shaft and both bars of the head, each with a length.
    const bars = Array.from(arrows[0].children) as HTMLElement[];
    expect([name, bars.length]).toEqual([name, 3]);
    for (const bar of bars) expect([name, parseFloat(bar.style.width) > 0]).toEqual([name, true]);
    cleanupWeb();
  }
});

test('sketches and marks belong to the position shown', () => {
  let api: { sk: ReturnType<typeof useBoardSketches>; mk: ReturnType<typeof useBoardMarks> } | null = null;
  let setKey: (k: string) => void = () => {};
  function Host() {
    const [key, set] = useState('step-1');
    setKey = set;
    api = { sk: useBoardSketches(key), mk: useBoardMarks(key) };
    return null;
  }
  renderWeb(<Host />);
  const a = { col: 0, row: 0 };
  const b = { col: 0, row: 3 };
  act(() => {
    api!.sk.setPreview({ from: a, to: b });
    api!.sk.commitStroke(a, b);
    api!.sk.commitStroke(b, b);
    api!.sk.commitStroke(b, a);
    api!.mk.toggleMark(a);
    api!.mk.toggleMark(b);
    api!.mk.toggleMark(a);
  });
  expect(api!.sk.sketches).toEqual([
    { from: a, to: b },
    { from: b, to: a },
  ]);
  expect(api!.sk.preview).toBeNull();
  expect(api!.mk.marks).toEqual([b]);
  act(() => {
    api!.sk.removeSketchAt(5);
    api!.sk.undoSketch();
  });
  expect(api!.sk.sketches).toEqual([{ from: a, to: b }]);
  act(() => setKey('step-2'));
  expect(api!.sk.sketches).toEqual([]);
  expect(api!.mk.marks).toEqual([]);
  act(() => api!.mk.toggleMark(b));
  expect(api!.mk.marks).toEqual([b]);
  // Back at an earlier position, the board is clean again too.
  act(() => setKey('step-1'));
  expect(api!.sk.sketches).toEqual([]);
  expect(api!.mk.marks).toEqual([]);
});

test('a move moves one piece element; every other piece keeps its element, and a capture takes one away', () => {
  const start = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w';
  // [name, position after the move, elements taken away]
  const cases: [string, string, number][] = [
    ['quiet move', 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b', 0],
    ['capture', 'rCbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/7C1/9/RNBAKABNR b', 1],
  ];
  const pieces = () => [...document.querySelectorAll('[data-testid="board-piece"]')] as HTMLElement[];
  const place = (el: HTMLElement) => `${el.style.left},${el.style.top}`;
  for (const [name, after, taken] of cases) {
    let show: (fen: string) => void = () => {};
    function Host() {
      const [fen, set] = useState(start);
      show = set;
      return <XiangqiBoard board={boardFromFen(fen)} size={450} />;
    }
    renderWeb(<Host />);
    const before = new Map(pieces().map((el) => [el, place(el)]));
    act(() => show(after));
    const now = pieces();
    expect([name, now.filter((el) => !before.has(el)).length]).toEqual([name, 0]);
    expect([name, now.filter((el) => before.get(el) !== place(el)).length]).toEqual([name, 1]);
    expect([name, before.size - now.length]).toEqual([name, taken]);
  }
});

describe('everything drawn on the board sits on the grid of the turned board image', () => {
  const num = (v: string) => Number.parseFloat(v);
  const boxOf = (el: HTMLElement) => ({
    left: num(el.style.left),
    top: num(el.style.top),
    width: num(el.style.width),
    height: num(el.style.height),
  });
  const centreOf = (el: HTMLElement) => {
    const b = boxOf(el);
    return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  };
  // The board image's grid points where the page shows them: the image box
  // from its style, turned about its centre as its transform says.
  function drawnGridPoints(): { x: number; y: number }[] {
    const wood = byId('board-wood') as HTMLElement;
    const b = boxOf(wood);
    const turn = wood.style.transform;
    const across = /rotate\(180deg\)|scaleX\(-1\)/.test(turn);
    const down = /rotate\(180deg\)|scaleY\(-1\)/.test(turn);
    const cx = b.left + b.width / 2;
    const cy = b.top + b.height / 2;
    const out = [];
    for (let i = 0; i < 9; i++)
      for (let j = 0; j < 10; j++) {
        const x = b.left + ((70.14 + (i * (976.71 - 70.14)) / 8) / 1044) * b.width;
        const y = b.top + ((71.82 + (j * (1112.18 - 71.82)) / 9) / 1181) * b.height;
        out.push({ x: across ? 2 * cx - x : x, y: down ? 2 * cy - y : y });
      }
    return out;
  }
  const offGrid = (grid: { x: number; y: number }[], p: { x: number; y: number }) =>
    Math.min(...grid.map((g) => Math.hypot(g.x - p.x, g.y - p.y)));
  const nearest = (grid: { x: number; y: number }[], p: { x: number; y: number }) =>
    grid.reduce((a, g) => (Math.hypot(g.x - p.x, g.y - p.y) < Math.hypot(a.x - p.x, a.y - p.y) ? g : a));

  const position = boardFromFen('r3k3c/9/9/9/4P4/9/9/9/9/C2K4R w');
  const orientations: [string, boolean, boolean][] = [
    ['red at the bottom', false, false],
    ['flipped', true, false],
    ['flipped and mirrored', true, true],
    ['mirrored', false, true],
  ];
  const cases = [360, 536].flatMap((size) => orientations.map(([name, f, m]) => [size, name, f, m] as const));

  test.each(cases)('board of %d, %s', (size, _name, flipped, mirrored) => {
    renderWeb(
      <XiangqiBoard
        board={position}
        size={size}
        flipped={flipped}
        mirrored={mirrored}
        interactive
        onSquarePress={() => {}}
        lastMove={{
          from: { col: 4, row: 4 },
          to: { col: 4, row: 5 },
          side: 'red',
          piece: { type: 'C', side: 'red' },
          notation: 'C5.1',
        }}
        selectedSquare={{ col: 8, row: 0 }}
        legalTargetSquares={[
          { col: 8, row: 1 },
          { col: 8, row: 9 },
        ]}
        threatMarkedSquares={[{ col: 0, row: 5 }]}
      />,
    );
    const grid = drawnGridPoints();
    const tolerance = 0.01;
    const pieces = [...document.querySelectorAll<HTMLElement>('[data-testid="board-piece"]')];
    const marks = [...document.querySelectorAll<HTMLElement>('[data-testid="board-mark"]')];
    const buttons = [...document.querySelectorAll<HTMLElement>('[data-testid="board-touch-layer"] [role="button"]')];
    expect(pieces).toHaveLength(7);
    // last move's from-square, an empty target, a capture target, the selection, a marked square
    expect(marks).toHaveLength(5);
    expect(buttons).toHaveLength(90);
    for (const el of [...pieces, ...marks]) expect(offGrid(grid, centreOf(el))).toBeLessThan(tolerance);
    // Presses: one square button on every drawn point.
    const pressed = buttons.map((el) => nearest(grid, centreOf(el)));
    for (const el of buttons) expect(offGrid(grid, centreOf(el))).toBeLessThan(tolerance);
    expect(new Set(pressed.map((p) => `${p.x},${p.y}`)).size).toBe(90);
    // The last move's arrow runs along the grid line between its two points.
    const from = nearest(grid, centreOf(marks[0]));
    const bars = [...(byId('board-arrow') as HTMLElement).children] as HTMLElement[];
    expect(bars).toHaveLength(3);
    const ends = [bars[0], bars[1]].map((bar) => {
      const b = boxOf(bar);
      return { x: b.left, y: b.top + b.height / 2 };
    });
    for (const p of ends) expect(Math.abs(p.x - from.x)).toBeLessThan(tolerance);
    const to = nearest(grid, ends[1]);
    expect(Math.hypot(to.x - from.x, to.y - from.y)).toBeCloseTo(size / 9, 6);
  });
});

describe('the board keeps the selection when given the legal destinations', () => {
  const rook = { col: 4, row: 0 };
  const king = { col: 3, row: 0 };
  const dests = destsFromMoves([
    { from: rook, to: { col: 4, row: 1 } },
    { from: rook, to: { col: 4, row: 5 } },
    { from: rook, to: blackKing },
    { from: king, to: { col: 3, row: 1 } },
  ]);
  const label = (text: string) => screen.getByLabelText(text);
  const press = (text: string) => act(() => void fireEvent.click(label(text)));
  const selectedLabels = () =>
    [...document.querySelectorAll('[aria-label$=", selected"]')].map((e) => e.getAttribute('aria-label'));
  const targetLabels = () => document.querySelectorAll('[aria-label$=", legal move"]').length;

  test('select, reselect another own piece, deselect, and a move reported once as (from, to)', () => {
    const onMove = jest.fn();
    show({ interactive: true, dests, onMove });
    press('Red Rook, file 5, rank 10');
    expect(selectedLabels()).toEqual(['Red Rook, file 5, rank 10, selected']);
    expect(targetLabels()).toBe(3);
    press('Red King, file 4, rank 10');
    expect(selectedLabels()).toEqual(['Red King, file 4, rank 10, selected']);
    expect(targetLabels()).toBe(1);
    press('Red King, file 4, rank 10, selected');
    expect(selectedLabels()).toEqual([]);
    expect(targetLabels()).toBe(0);
    press('Red Rook, file 5, rank 10');
    press('Black King, file 5, rank 1, legal move');
    expect(onMove.mock.calls).toEqual([[rook, blackKing]]);
    expect(selectedLabels()).toEqual([]);
  });

  test.each([
    ['no handler: it deselects', undefined, []],
    ['a marking handler: it goes there', jest.fn(), ['Red Rook, file 5, rank 10, selected']],
  ] as [string, jest.Mock | undefined, string[]][])(
    'a press on a square that is not a destination, with %s',
    (_name, onSquarePress, selectedAfter) => {
      const onMove = jest.fn();
      show({ interactive: true, dests, onMove, onSquarePress });
      // An empty square off the rook's lines.
      press('Empty square, file 1, rank 5');
      expect(selectedLabels()).toEqual([]);
      press('Red Rook, file 5, rank 10');
      press('Empty square, file 1, rank 5');
      expect(selectedLabels()).toEqual(selectedAfter);
      expect(onMove).not.toHaveBeenCalled();
      if (onSquarePress) expect(onSquarePress.mock.calls).toEqual([[{ col: 0, row: 5 }], [{ col: 0, row: 5 }]]);
    },
  );

  test('a new position or a piece that may no longer move drops the selection', () => {
    let setProps: (p: Partial<XiangqiBoardProps>) => void = () => {};
    function Host() {
      const [props, set] = useState<Partial<XiangqiBoardProps>>({ dests });
      setProps = set;
      return <XiangqiBoard board={board} size={450} interactive onMove={() => {}} {...props} />;
    }
    renderWeb(<Host />);
    press('Red Rook, file 5, rank 10');
    act(() => setProps({ dests: destsFromMoves([{ from: king, to: { col: 3, row: 1 } }]) }));
    expect(selectedLabels()).toEqual([]);
    act(() => setProps({ dests }));
    expect(selectedLabels()).toEqual([]);
    press('Red Rook, file 5, rank 10');
    act(() => setProps({ dests, board: boardFromFen('4k4/9/9/9/9/9/9/9/9/3KR4 b') }));
    expect(selectedLabels()).toEqual([]);
  });
});
