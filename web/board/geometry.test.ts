import test from 'node:test';
import assert from 'node:assert/strict';
import {
  boardImageLayout,
  boardImageTransform,
  BOARD_IMAGE,
  coordFromBoardPoint,
  cucViewerBoardSize,
  fitBoardSize,
  fullWidthBoardSize,
  pieceDiscSize,
  playBoardSize,
  trayPieceSize,
  squareCenter,
} from './geometry';

test('square centres for each orientation', () => {
  const cell = 50; // board size 450
  const cases: [string, { col: number; row: number }, boolean, boolean, number, number][] = [
    ['red at the bottom', { col: 0, row: 0 }, false, false, 25, 475],
    ['flipped', { col: 0, row: 0 }, true, false, 425, 25],
    ['flipped and mirrored', { col: 0, row: 0 }, true, true, 25, 25],
    ['mirrored only', { col: 0, row: 0 }, false, true, 425, 475],
    ['far corner unflipped', { col: 8, row: 9 }, false, false, 425, 25],
    ['palace centre flipped', { col: 4, row: 1 }, true, false, 225, 75],
  ];
  for (const [name, sq, flipped, mirrored, x, y] of cases) {
    assert.deepEqual(squareCenter(sq, cell, flipped, mirrored), { x, y }, name);
  }
});

test('presses map to the nearest point, turned with the board, and nothing beyond half a cell', () => {
  const cell = 50;
  const m = cell / 2;
  const cases: [string, number, number, boolean, boolean, { col: number; row: number } | null][] = [
    ['centre of a1 point', 25, 475, false, false, { col: 0, row: 0 }],
    ['just outside the last column point, within half a cell', 449, 25, false, false, { col: 8, row: 9 }],
    ['exactly half a cell outside the right edge', 450, 25, false, false, { col: 8, row: 9 }],
    ['more than half a cell right', 450.5, 25, false, false, null],
    ['left of the board', -0.5, 100, false, false, null],
    ['below the board', 100, 500.5, false, false, null],
    ['on the top edge', 0, 0, false, false, { col: 0, row: 9 }],
    ['tie between two columns goes to the lower', 50, 25, false, false, { col: 0, row: 9 }],
    ['just past the tie', 50.01, 25, false, false, { col: 1, row: 9 }],
    ['flipped: top left is red corner on the right', 25, 25, true, false, { col: 8, row: 0 }],
    ['flipped and mirrored: top left is a0', 25, 25, true, true, { col: 0, row: 0 }],
    ['mirrored: bottom left is i0', 25, 475, false, true, { col: 8, row: 0 }],
  ];
  for (const [name, x, y, flipped, mirrored, want] of cases) {
    assert.deepEqual(coordFromBoardPoint(x, y, m, cell, flipped, mirrored), want, name);
  }
});

test('every square centre presses back to its own square', () => {
  for (const flipped of [false, true])
    for (const mirrored of [false, true])
      for (let row = 0; row < 10; row++)
        for (let col = 0; col < 9; col++) {
          const { x, y } = squareCenter({ col, row }, 37, flipped, mirrored);
          assert.deepEqual(coordFromBoardPoint(x, y, 18.5, 37, flipped, mirrored), { col, row });
        }
});

test('fitBoardSize and the sizes built on it', () => {
  const cases: [number, number, number | undefined, number][] = [
    [1000, 500, undefined, 450],
    [1000, 2000, undefined, 680],
    [-1, 500, undefined, 0],
    [500, 0, undefined, 0],
    [300, 2000, undefined, 300],
    [333.7, 2000, undefined, 333],
    [1000, 2000, 400, 400],
  ];
  for (const [w, h, max, want] of cases) assert.equal(fitBoardSize(w, h, max), want, `${w}x${h}`);
  assert.equal(fullWidthBoardSize(1200), 800);
  assert.equal(fullWidthBoardSize(500, 16), 484);
  assert.equal(fullWidthBoardSize(10, 16), 0);
  // 1000 wide → 800, height 900 − 56 − 96 = 748 → 673.2
  assert.equal(playBoardSize(1000, 900), 673);
});

test('cucViewerBoardSize uses the slot when measured, else the window', () => {
  const base = { windowWidth: 1200, windowHeight: 900, headerHeight: 56, bottomChrome: 100, wideRowInset: 8 };
  assert.equal(cucViewerBoardSize({ ...base, slotWidth: 500, slotHeight: 400, wide: true }), 360);
  // wide: width 1200 − 408 = 792; height 900 − 56 − 100 − 8 = 736 → 662.4
  assert.equal(cucViewerBoardSize({ ...base, slotWidth: 0, slotHeight: 0, wide: true, tabBar: 50 }), 662);
  // narrow with a tab bar: width min(600,800) − 16 = 584; height 900 − 56 − 100 − 50 − 8 − 20 = 666 → 599.4
  assert.equal(
    cucViewerBoardSize({
      ...base,
      windowWidth: 600,
      slotWidth: 0,
      slotHeight: 0,
      wide: false,
      tabBar: 50,
      safeBottom: 20,
      narrowInset: { horizontal: 8, top: 8 },
    }),
    584,
  );
  // locked hides the tab bar from the sum
  assert.equal(
    cucViewerBoardSize({
      ...base,
      windowWidth: 2000,
      windowHeight: 400,
      slotWidth: 0,
      slotHeight: 0,
      wide: false,
      locked: true,
      tabBar: 50,
    }),
    219,
  );
});

test('the board image is stretched so its grid points land on the board points', () => {
  for (const size of [450, 333, 800]) {
    const cell = size / 9;
    const img = boardImageLayout(size);
    const fx = img.left + (BOARD_IMAGE.firstX / BOARD_IMAGE.width) * img.width;
    const fy = img.top + (BOARD_IMAGE.firstY / BOARD_IMAGE.height) * img.height;
    const lx = img.left + (BOARD_IMAGE.lastX / BOARD_IMAGE.width) * img.width;
    const ly = img.top + (BOARD_IMAGE.lastY / BOARD_IMAGE.height) * img.height;
    assert.ok(Math.abs(fx - cell / 2) < 1e-9 && Math.abs(fy - cell / 2) < 1e-9);
    assert.ok(Math.abs(lx - (size - cell / 2)) < 1e-9 && Math.abs(ly - (cell * 10 - cell / 2)) < 1e-9);
  }
  assert.deepEqual(
    [
      boardImageTransform(false, false),
      boardImageTransform(true, false),
      boardImageTransform(true, true),
      boardImageTransform(false, true),
    ],
    ['none', 'rotate180', 'flipY', 'flipX'],
  );
  assert.ok(Math.abs(pieceDiscSize(100) - 82.8) < 1e-9);
});

// Where a point of the image lands once the image is turned about its box's
// centre, as a style transform does by default.
function turnedImagePoint(
  u: number,
  v: number,
  img: { left: number; top: number; width: number; height: number },
  turn: string,
): { x: number; y: number } {
  const x = img.left + (u / BOARD_IMAGE.width) * img.width;
  const y = img.top + (v / BOARD_IMAGE.height) * img.height;
  const cx = img.left + img.width / 2;
  const cy = img.top + img.height / 2;
  const across = turn === 'flipX' || turn === 'rotate180';
  const down = turn === 'flipY' || turn === 'rotate180';
  return { x: across ? 2 * cx - x : x, y: down ? 2 * cy - y : y };
}

test('in every orientation and size the turned image puts its grid points on the square centres', () => {
  const orientations: [string, boolean, boolean][] = [
    ['red at the bottom', false, false],
    ['flipped', true, false],
    ['flipped and mirrored', true, true],
    ['mirrored', false, true],
  ];
  for (const size of [360, 536])
    for (const [name, flipped, mirrored] of orientations) {
      const cell = size / 9;
      const img = boardImageLayout(size, flipped, mirrored);
      const turn = boardImageTransform(flipped, mirrored);
      const stepU = (BOARD_IMAGE.lastX - BOARD_IMAGE.firstX) / 8;
      const stepV = (BOARD_IMAGE.lastY - BOARD_IMAGE.firstY) / 9;
      const drawn: { x: number; y: number }[] = [];
      for (let i = 0; i < 9; i++)
        for (let j = 0; j < 10; j++)
          drawn.push(turnedImagePoint(BOARD_IMAGE.firstX + i * stepU, BOARD_IMAGE.firstY + j * stepV, img, turn));
      // Every square's centre (where its piece, marks, arrow ends and
      // press button sit) is on a drawn point, to well under a pixel.
      for (let row = 0; row < 10; row++)
        for (let col = 0; col < 9; col++) {
          const c = squareCenter({ col, row }, cell, flipped, mirrored);
          const off = Math.min(...drawn.map((d) => Math.hypot(d.x - c.x, d.y - c.y)));
          assert.ok(off < 0.01, `${name} at ${size}: square ${col},${row} is ${off.toFixed(2)} px off the grid`);
        }
    }
});

test('tray piece sizes stay between their bounds', () => {
  const cases: [number, number, number, boolean, number][] = [
    // (available − 5 gaps) / 6 − margin, floored
    [300, 2, 3, false, 45],
    [400, 2, 3, false, 46],
    [400, 4, 4, true, 54],
    [150, 2, 3, false, 32],
    [330, 4, 4, true, 47],
  ];
  for (const [available, gap, margin, large, want] of cases)
    assert.equal(trayPieceSize(available, gap, margin, large), want, `${available}/${large}`);
});
