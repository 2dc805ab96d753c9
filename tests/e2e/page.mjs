// Small helpers for driving the application's page in end-to-end tests.

export const byId = (page, id) => page.locator(`[data-testid="${id}"]`).first();

// The page's content security policy refuses string evaluation, which
// playwright's waitForFunction needs; poll with plain evaluate calls instead.
export async function waitUntil(page, fn, arg, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await page.evaluate(fn, arg)) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Whether the play screen's hint button can be pressed (the engine is ready). */
export const hintReady = () => {
  const hint = document.querySelector('[data-testid="play.hint"]');
  return !!hint && hint.getAttribute('aria-disabled') !== 'true';
};

/** The page point of a square of an unflipped board, given in UCI form. */
export async function squarePoint(page, uci) {
  const box = await byId(page, 'aso.board').boundingBox();
  const cell = box.width / 9;
  const col = uci.charCodeAt(0) - 97;
  const row = Number(uci.slice(1));
  return { x: box.x + cell / 2 + col * cell, y: box.y + cell / 2 + (9 - row) * cell };
}

/** Clicks a square of an unflipped board, given in UCI form. */
export async function clickSquare(page, uci) {
  const p = await squarePoint(page, uci);
  await page.mouse.click(p.x, p.y);
}

/** Where the pieces stand, as drawn: "black_knight@1,9" and so on, sorted.
 * Read from the piece images, since a board with a drawing layer has no
 * square buttons under the pointer. */
export async function drawnPieces(page) {
  const box = await byId(page, 'aso.board').boundingBox();
  return page.evaluate((box) => {
    const cell = box.width / 9;
    const out = [];
    for (const img of document.querySelectorAll('[data-testid="aso.board"] img')) {
      const name = /\/((?:red|black)_[a-z]+)\.[0-9a-f]+\.webp/.exec(img.getAttribute('src') ?? '')?.[1];
      if (!name) continue;
      const r = img.getBoundingClientRect();
      const col = Math.round((r.left + r.width / 2 - box.x - cell / 2) / cell);
      const row = 9 - Math.round((r.top + r.height / 2 - box.y - cell / 2) / cell);
      out.push(`${name}@${col},${row}`);
    }
    return out.sort();
  }, box);
}

/** Starts noting, inside the page, whether the hint button is ever disabled
 * (the engine thinking). The page notes it itself: a poll from the test can
 * fall between two looks at a short busy spell on a loaded machine. */
export function watchHintBusy(page) {
  return page.evaluate(() => {
    window.__hintBusySeen = false;
    const look = () => {
      if (document.querySelector('[data-testid="play.hint"]')?.getAttribute('aria-disabled') === 'true') {
        window.__hintBusySeen = true;
      }
    };
    window.__hintBusyWatch?.disconnect();
    window.__hintBusyWatch = new MutationObserver(look);
    window.__hintBusyWatch.observe(document.body, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['aria-disabled'],
    });
  });
}

/** Whether the hint button was disabled since watchHintBusy. */
export const hintBusySeen = (page) => page.evaluate(() => window.__hintBusySeen === true);

/** Plays a move of the side at the bottom of an unflipped board and waits
 * for the answer: a black piece drawn on a square where none stood. */
export async function playAndAwaitReply(page, uci, timeoutMs = 60000) {
  const black = (pieces) => pieces.filter((p) => p.startsWith('black_'));
  const before = black(await drawnPieces(page));
  await clickSquare(page, uci.slice(0, 2));
  await clickSquare(page, uci.slice(2, 4));
  const end = Date.now() + timeoutMs;
  for (;;) {
    const now = black(await drawnPieces(page));
    if (now.some((p) => !before.includes(p))) return;
    if (Date.now() > end) throw new Error(`no reply after ${uci}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
