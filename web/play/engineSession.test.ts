import test from 'node:test';
import assert from 'node:assert/strict';

import {
  EngineSession,
  ILLEGAL_POSITION_KEY,
  connectEngineSession,
  positionLine,
  type EngineSessionHooks,
  type SearchPosition,
} from './engineSession';
import type { EngineLink } from '../engine/engineLink';
import { engineServiceFor } from '../engine/engineService';

const FEN = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';

// A session on its own engine service whose engine records what it is sent
// and starts when the test says so.
function makeSession(overrides: Partial<EngineSessionHooks> = {}) {
  const sent: string[] = [];
  const calls: string[] = [];
  let position: SearchPosition = { startFen: FEN, moves: [] };
  let started!: () => void;
  const link: EngineLink = {
    start: () => new Promise<void>((resolve) => (started = resolve)),
    stop: () => Promise.resolve(),
    send: (line) => sent.push(line),
    addOutputListener: () => ({ remove() {} }),
    addErrorListener: () => ({ remove() {} }),
  };
  const session = new EngineSession({
    currentPosition: () => position,
    searchDepth: () => 10,
    hintMultiPv: () => null,
    now: () => 1000,
    onHintDone: (m) => calls.push(`hint ${m}`),
    onCoachAfterDone: (m) => calls.push(`coachAfter ${m}`),
    onEngineMove: (m) => calls.push(`engine ${m}`),
    onNoEngineMove: () => calls.push('lost'),
    onCancelDelayedMove: () => calls.push('cancel'),
    ...overrides,
  });
  connectEngineSession(session, link);
  const service = engineServiceFor(link);
  return {
    session,
    sent,
    calls,
    setPosition: (p: SearchPosition) => (position = p),
    feed: (...lines: string[]) => lines.forEach((l) => service.handleLine(l)),
    start: async () => {
      started();
      await new Promise((r) => setTimeout(r, 0));
    },
  };
}

test('each search kind sends its MultiPV, position and go lines', () => {
  const cases: [Parameters<EngineSession['startSearch']>[0], number | null, string[]][] = [
    ['engine', null, ['setoption name MultiPV value 2', `position fen ${FEN} moves h2e2 h9g7`, 'go depth 10']],
    [
      'hint',
      null,
      ['setoption name MultiPV value 2', `position fen ${FEN} moves h2e2 h9g7`, 'go depth 18 movetime 8000'],
    ],
    ['hint', 4, ['setoption name MultiPV value 4', `position fen ${FEN} moves h2e2 h9g7`, 'go depth 18 movetime 8000']],
    ['coach', null, ['setoption name MultiPV value 1', `position fen ${FEN} moves h2e2 h9g7`, 'go depth 12']],
    ['coachAfter', 3, ['setoption name MultiPV value 1', `position fen ${FEN} moves h2e2 h9g7`, 'go depth 12']],
  ];
  for (const [kind, multiPv, lines] of cases) {
    const t = makeSession({ hintMultiPv: () => multiPv });
    t.setPosition({ startFen: FEN, moves: ['h2e2', 'h9g7'] });
    t.session.startSearch(kind);
    assert.deepEqual(t.sent, lines, kind);
    assert.equal(t.session.activeKind, kind);
  }
  const t = makeSession();
  t.session.startSearch('engine', { startFen: FEN, moves: [], searchMoves: ['b0c2', 'h0g2'] });
  assert.deepEqual(t.sent.slice(1), [`position fen ${FEN}`, 'go depth 10 searchmoves b0c2 h0g2']);
  assert.equal(t.session.status, 'thinking');
  assert.equal(t.session.searchStartedAt, 1000);
  assert.equal(positionLine({ startFen: FEN, moves: [] }), `position fen ${FEN}`);
});

test('handshake, readyok once, and the engine move from the first line', async () => {
  const t = makeSession();
  await t.start();
  assert.deepEqual(t.sent, ['uci', 'ucinewgame', 'isready']);
  t.feed('id name X', 'uciok', ' readyok \n');
  assert.equal(t.session.status, 'ready');
  t.session.startSearch('engine');
  t.feed(
    'info depth 5 multipv 2 score cp -40 pv b0c2 h9g7',
    'info depth 5 multipv 1 score cp 30 pv h2e2 h9g7',
    'info depth 6 multipv 1 score mate 3 pv h0g2',
    'info string hello',
    'bestmove b0c2 ponder h9g7',
  );
  assert.deepEqual(
    [...t.session.pvTable.entries()],
    [
      [2, { uci: 'b0c2', scoreCp: -40, mate: null }],
      [1, { uci: 'h0g2', scoreCp: null, mate: 3 }],
    ],
  );
  assert.deepEqual(t.calls, ['engine h0g2']);
});

test('an engine search with no move: lost, or the illegal position after CRITICAL ERROR', () => {
  const t = makeSession();
  t.session.startSearch('engine');
  t.feed('info depth 0 score mate 0', 'bestmove (none)');
  assert.deepEqual(t.calls, ['lost']);
  assert.equal(t.session.status, 'ready');
  assert.equal(t.session.activeKind, null);

  const c = makeSession();
  c.session.startSearch('engine');
  c.feed('info string CRITICAL ERROR: illegal position');
  assert.equal(c.session.errorMessage, ILLEGAL_POSITION_KEY);
  assert.equal(c.session.status, 'ready');
  assert.equal(c.sent.at(-1), 'isready');
  // The engine may still answer the refused search; that answer is dropped.
  c.feed('bestmove (none)', 'readyok');
  assert.deepEqual(c.calls, []);
  // Or it may not: the "readyok" settles the count either way.
  const d = makeSession();
  d.session.startSearch('engine');
  d.feed('CRITICAL ERROR', 'readyok');
  d.session.startSearch('engine');
  d.feed('bestmove a0a1');
  assert.deepEqual(d.calls, ['engine a0a1']);
});

test('a hint during a coach search: one stop, the newest request runs after the answer', () => {
  const t = makeSession();
  t.session.startSearch('coach');
  t.sent.length = 0;
  t.session.queueSearch({ kind: 'hint' });
  t.session.queueSearch({ kind: 'engine' });
  assert.deepEqual(t.sent, ['stop']);
  assert.equal(t.session.pending?.kind, 'engine');
  t.feed('info depth 3 multipv 1 score cp 5 pv a0a1'); // late coach output
  t.feed('bestmove a0a1');
  assert.equal(t.session.activeKind, 'engine');
  assert.deepEqual(t.sent.slice(1), ['setoption name MultiPV value 2', `position fen ${FEN}`, 'go depth 10']);
  assert.deepEqual(t.calls, []);
  t.feed('bestmove h2e2');
  assert.deepEqual(t.calls, ['engine h2e2']);
});

test('answers of stopped searches never pass for the current one', () => {
  const t = makeSession();
  t.session.startSearch('hint');
  t.session.stopSearch();
  assert.deepEqual(t.sent.slice(-1), ['stop']);
  assert.deepEqual(t.calls, ['cancel']);
  // A second stopSearch sends no second "stop".
  t.session.stopSearch();
  assert.equal(t.sent.filter((l) => l === 'stop').length, 1);
  t.session.startSearch('engine');
  t.feed('bestmove b9c7'); // the stopped hint's answer
  assert.deepEqual(t.calls, ['cancel', 'cancel']);
  assert.equal(t.session.activeKind, 'engine');
  t.feed('bestmove h2e2');
  assert.deepEqual(t.calls, ['cancel', 'cancel', 'engine h2e2']);

  // A bestmove after stopSearch with no new search changes nothing.
  const u = makeSession();
  u.session.startSearch('coach');
  u.session.stopSearch();
  u.feed('bestmove a0a1');
  assert.equal(u.session.coachBestMove, null);
  assert.equal(u.session.activeKind, null);
});

test('engine errors do not reset the counts', () => {
  const t = makeSession();
  t.session.startSearch('hint');
  t.session.handleError('warning on stderr');
  assert.equal(t.session.status, 'error');
  assert.equal(t.session.errorMessage, 'warning on stderr');
  // The hook starts a new search; the old one's answer arrives late.
  t.session.startSearch('engine');
  t.feed('bestmove b9c7');
  assert.deepEqual(t.calls, []);
  t.feed('bestmove h2e2');
  assert.deepEqual(t.calls, ['engine h2e2']);
});

test('the coach reads only the first line and keeps its best move', () => {
  const t = makeSession();
  t.session.startSearch('coach');
  t.feed(
    'info depth 8 multipv 1 score cp 20 pv h2e2 h9g7',
    'info depth 8 multipv 2 score cp -300 pv a0a1',
    'info depth 9 multipv 1 upperbound nodes 5',
  );
  assert.deepEqual(t.session.coachInfo, { depth: 8, scoreCp: 20, mate: null, pv: 'h2e2 h9g7' });
  assert.equal(t.session.coachBestMove, 'h2e2');
  t.feed('bestmove b0c2');
  assert.equal(t.session.coachBestMove, 'b0c2');
  assert.equal(t.session.activeKind, null);

  t.session.startSearch('coachAfter');
  t.feed('info depth 12 score mate -2 pv h9g7', 'bestmove (none)');
  assert.deepEqual(t.session.coachInfo, { depth: 12, scoreCp: null, mate: -2, pv: 'h9g7' });
  assert.equal(t.session.coachBestMove, 'b0c2');
  assert.deepEqual(t.calls, ['coachAfter null']);
});

test('an exception while applying the engine move shows the illegal position', () => {
  const t = makeSession({
    onEngineMove: () => {
      throw new Error('bad');
    },
  });
  t.session.startSearch('engine');
  t.feed('bestmove h2e2');
  assert.equal(t.session.status, 'ready');
  assert.equal(t.session.errorMessage, ILLEGAL_POSITION_KEY);
});

test('connectEngineSession takes and gives back one reference', async () => {
  const log: string[] = [];
  let finishStart!: (ok: boolean) => void;
  const outputs: ((e: { line: string }) => void)[] = [];
  const linkSent: string[] = [];
  const link = {
    send: (line: string) => void linkSent.push(line),
    addOutputListener: (cb: (e: { line: string }) => void) => {
      outputs.push(cb);
      return { remove: () => log.push('remove output') };
    },
    addErrorListener: () => ({ remove: () => log.push('remove errors') }),
    start: () =>
      new Promise<void>((resolve, reject) => {
        log.push('start');
        finishStart = (ok) => (ok ? resolve() : reject(new Error('download failed')));
      }),
    stop: async () => {
      log.push('stop');
    },
  };
  // Released while the start is still under way: stopped once it has started.
  const t = makeSession();
  const release = connectEngineSession(t.session, link);
  assert.equal(t.session.status, 'starting');
  release();
  release();
  finishStart(true);
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(log, ['start', 'remove output', 'remove errors', 'stop']);
  assert.deepEqual(linkSent, [], 'no handshake for a screen that is gone');

  // A start that worked: handshake; a failed one: error and nothing to release.
  log.length = 0;
  const u = makeSession();
  const releaseU = connectEngineSession(u.session, link);
  finishStart(true);
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(linkSent, ['uci', 'ucinewgame', 'isready']);
  outputs.at(-1)!({ line: 'readyok' });
  assert.equal(u.session.status, 'ready');
  releaseU();
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(log.filter((l) => l === 'stop').length, 1);

  log.length = 0;
  const v = makeSession();
  const releaseV = connectEngineSession(v.session, link);
  finishStart(false);
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(v.session.status, 'error');
  assert.equal(v.session.errorMessage, 'download failed');
  releaseV();
  await new Promise((r) => setTimeout(r, 0));
  assert.ok(!log.includes('stop'));
});
