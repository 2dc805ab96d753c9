// Reader timings on the real application with the local content origin:
//   - opening an item's address until its board is drawn, cold (a fresh page,
//     the item fetched from the origin) and from memory (paging to a
//     neighbour the reader has already fetched);
//   - one step forward through a long item with comments and branches
//     (bench/longReaderItem.ts, served in place of one of the book's items):
//     from the key press to the next frame (its animation-frame callback), and
//     to the end of that frame's rendering work (a message posted from that
//     callback runs after the frame's style, layout and paint). Each step checks
//     that the pieces drawn in that frame differ from those before the press.
//     The peer is a plain DOM board with the same piece images in the same
//     window (bench/readerStepPeer.mjs), measured the same way, step for step
//     in turn with the reader.
// Run `bash scripts/build.sh` against the origin first (scripts/test.sh does).
//
//   node bench/reader-bench.mjs [--rounds N] [--steps N]
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';
import { waitUntil } from '../tests/e2e/page.mjs';
import { startContentOrigin } from '../tools/content-origin/origin.mjs';
import { installStepPeer, showStepPeer } from './readerStepPeer.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) || fallback : fallback;
};
const rounds = arg('--rounds', 5);
const stepCount = arg('--steps', 100);
const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const BOOK = 'fan-gong-ma-zhuan-ji';
/** The book's item that the long item stands in for. */
const LONG_ITEM = 50;

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const p95 = (xs) => sorted(xs)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, p95 ${p95(xs).toFixed(1)} ms, n=${xs.length}`;
const fmtMax = (xs) => `${fmt(xs)}, max ${Math.max(...xs).toFixed(1)} ms`;

/** The board of item `id` is on screen with its pieces drawn. */
const boardDrawn = (id) => {
  const status = document.querySelector('[data-testid="reader.status"]');
  const board = document.querySelector('[data-testid="aso.board"]');
  return !!status && !!board && location.pathname.endsWith(`/${id}`) && board.querySelectorAll('img').length > 10;
};

/**
 * One key press measured inside the page: to the next animation frame after
 * the status changed, and to the end of that frame's work; and whether the
 * pieces drawn then differ from those before the press.
 */
const measureStep = ({ statusSelector, boardSelector, key }) =>
  new Promise((done) => {
    const status = document.querySelector(statusSelector);
    const board = document.querySelector(boardSelector);
    const drawn = () =>
      [...board.querySelectorAll('img')]
        .map((img) => {
          const r = img.getBoundingClientRect();
          return `${img.src.slice(-40)}@${Math.round(r.left)},${Math.round(r.top)}`;
        })
        .sort()
        .join('|');
    const before = status.getAttribute('aria-label');
    const piecesBefore = drawn();
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (status.getAttribute('aria-label') === before) return;
      observer.disconnect();
      requestAnimationFrame(() => {
        const frame = performance.now() - start;
        const changed = drawn() !== piecesBefore;
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done({ frame, painted: performance.now() - start, changed });
        channel.port2.postMessage(0);
      });
    });
    observer.observe(status, { attributes: true });
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
  });
const twoFrames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));

const load = loadavg()[0];
// The long item, enciphered into a tree the origin serves before its own.
const overlay = mkdtempSync(join(tmpdir(), 'corvessa-reader-bench-'));
const itemJson = execFileSync(
  process.execPath,
  [
    '--import',
    'tsx',
    join(ROOT, 'bench/longReaderItem.ts'),
    String(LONG_ITEM),
    join(ROOT, 'content/data', BOOK, 'comments.en.json'),
  ],
  { cwd: ROOT, encoding: 'utf8' },
);
const plain = join(overlay, 'item.json');
writeFileSync(plain, itemJson);
const enc = join(overlay, 'data', BOOK, `bai-0${LONG_ITEM}.enc`);
mkdirSync(dirname(enc), { recursive: true });
execFileSync(join(ROOT, 'tools/content-tool/content-tool'), ['encrypt', plain, enc], { stdio: 'ignore' });

const origin = await startContentOrigin({ port: Number(new URL(ORIGIN).port || 443), overlays: [overlay] });
const { home } = seedProfile('corvessa-reader-bench-');
const app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
try {
  const { page } = app;
  await page.setViewportSize({ width: 1200, height: 820 }).catch(() => {});
  const cold = [];
  const cached = [];
  for (let r = 0; r < rounds; r++) {
    // A fresh page each round: nothing of the item is in memory.
    const t0 = Date.now();
    await page.goto(`corvessa://app/book/${BOOK}/51`);
    await waitUntil(page, boardDrawn, 51, 'item 51', 30000);
    cold.push(Date.now() - t0);
    // Its neighbour was fetched in the background while item 51 was shown.
    await page.waitForTimeout(500);
    const t1 = await page.evaluate(() => performance.now());
    await page.click('[data-testid="reader.pager.next"]');
    await waitUntil(page, boardDrawn, 52, 'item 52', 30000);
    cached.push(
      (await page.evaluate(() => new Promise((res) => requestAnimationFrame(() => res(performance.now()))))) - t1,
    );
  }
  // One step forward through the long item, the reader and its peer in turn.
  await page.goto(`corvessa://app/book/${BOOK}/${LONG_ITEM}`);
  await waitUntil(page, boardDrawn, LONG_ITEM, `item ${LONG_ITEM}`, 30000);
  await page.evaluate(installStepPeer);
  const reader = { frame: [], painted: [], changed: 0 };
  const peer = { frame: [], painted: [], changed: 0 };
  const maxStep = await page.evaluate(() =>
    Number(document.querySelector('[data-testid="reader.status"]').getAttribute('aria-label').split('/').pop()),
  );
  if (maxStep < stepCount) throw new Error(`the long item has ${maxStep} half-moves, fewer than ${stepCount} steps`);
  /** One measured key press of `who` (its status, its board, its key), after two quiet frames. */
  const step = async (who, into) => {
    await page.evaluate(twoFrames);
    const r = await page.evaluate(measureStep, who);
    into.frame.push(r.frame);
    into.painted.push(r.painted);
    if (r.changed) into.changed++;
  };
  const readerKeys = {
    statusSelector: '[data-testid="reader.status"]',
    boardSelector: '[data-testid="aso.board"]',
    key: 'ArrowRight',
  };
  const peerKeys = { statusSelector: '#bench-peer-status', boardSelector: '#bench-peer', key: 'F20' };
  for (let i = 0; i < stepCount; i++) {
    await step(readerKeys, reader);
    await page.evaluate(showStepPeer, true);
    await step(peerKeys, peer);
    await page.evaluate(showStepPeer, false);
  }
  console.log(`open item address, cold from the origin (page load included): ${fmt(cold)}`);
  console.log(`open neighbour from memory (pager press to drawn board):       ${fmt(cached)}`);
  console.log(
    `one step forward, ${stepCount} steps through a ${maxStep}-half-move item; load ${load.toFixed(1)} at start`,
  );
  console.log(`  key press to the next frame      reader ${fmtMax(reader.frame)}`);
  console.log(`                                   peer   ${fmtMax(peer.frame)}`);
  console.log(`  key press to that frame's end    reader ${fmtMax(reader.painted)}`);
  console.log(`                                   peer   ${fmtMax(peer.painted)}`);
  console.log(
    `  board changed in that frame      reader ${reader.changed}/${stepCount}, peer ${peer.changed}/${stepCount}`,
  );
  console.log('  targets: median under 16.7 ms (one frame at 60 fps), p95 under 33 ms');
} finally {
  await app.close();
  await origin.stop();
  rmSync(home, { recursive: true, force: true });
  rmSync(overlay, { recursive: true, force: true });
}
