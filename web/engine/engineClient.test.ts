import test from 'node:test';
import assert from 'node:assert/strict';
import { EngineClient, connectEngine, type SearchSpec } from './engineClient';

const FEN = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';

function makeClient() {
  const sent: string[] = [];
  const events: string[] = [];
  const client = new EngineClient({
    send: (line) => sent.push(line),
    onReady: () => events.push('ready'),
    onRefused: () => events.push('refused'),
  });
  const search = (name: string, spec: Partial<SearchSpec> = {}) =>
    client.search(
      { position: { startFen: FEN, moves: [] }, lines: 1, depth: 5, ...spec },
      {
        onStart: () => events.push(`${name} start`),
        onInfo: (info, line) => events.push(`${name} info ${line} ${info.scoreCp}`),
        onBestMove: (move) => events.push(`${name} best ${move}`),
        onStopped: () => events.push(`${name} stopped`),
      },
    );
  const feed = (...lines: string[]) => lines.forEach((l) => client.handleLine(l));
  return { client, sent, events, search, feed };
}

test('a search is sent as its lines, depth or time and allowed moves', () => {
  const cases: [Partial<SearchSpec>, string[]][] = [
    [{}, ['setoption name MultiPV value 1', `position fen ${FEN}`, 'go depth 5']],
    [
      { lines: 3, depth: 18, movetimeMs: 8000, position: { startFen: FEN, moves: ['h2e2', 'h9g7'] } },
      ['setoption name MultiPV value 3', `position fen ${FEN} moves h2e2 h9g7`, 'go depth 18 movetime 8000'],
    ],
    [
      { depth: undefined, movetimeMs: 500, position: { startFen: FEN, moves: [], searchMoves: ['b0c2', 'h0g2'] } },
      ['setoption name MultiPV value 1', `position fen ${FEN}`, 'go movetime 500 searchmoves b0c2 h0g2'],
    ],
    [
      { position: { startFen: FEN, moves: [], searchMoves: [] } },
      ['setoption name MultiPV value 1', `position fen ${FEN}`, 'go depth 5'],
    ],
  ];
  for (const [spec, lines] of cases) {
    const t = makeClient();
    t.search('a', spec);
    assert.deepEqual(t.sent, lines);
  }
});

test('a newer search stops the running one once and starts after its answer; only the newest waits', () => {
  const t = makeClient();
  t.search('a');
  t.search('b');
  t.search('c');
  assert.equal(t.sent.filter((l) => l === 'stop').length, 1);
  assert.equal(t.sent.filter((l) => l.startsWith('go ')).length, 1);
  t.feed('info depth 3 score cp 7 pv a0a1', 'bestmove a0a1');
  assert.deepEqual(t.events, ['a start', 'a info 1 7', 'a stopped', 'c start']);
  t.feed('bestmove h2e2');
  assert.deepEqual(t.events.slice(-1), ['c best h2e2']);
  assert.equal(t.client.searching, false);
});

test('answers of stopped searches never pass for the current one', () => {
  const t = makeClient();
  t.search('a');
  t.client.stop();
  t.client.stop();
  assert.equal(t.sent.filter((l) => l === 'stop').length, 1);
  t.search('b');
  t.feed('bestmove a0a1'); // a's answer
  assert.deepEqual(t.events, ['a start', 'b start']);
  t.feed('bestmove (none)');
  assert.deepEqual(t.events.slice(-1), ['b best null']);
});

test('the introduction settles the count: answers owed to another screen are not read as ours', () => {
  const t = makeClient();
  t.client.introduce({ stopRunning: true });
  assert.deepEqual(t.sent, ['stop', 'uci', 'ucinewgame', 'isready']);
  t.feed('bestmove h2e2', 'bestmove b0c2'); // two searches of someone else
  t.feed('readyok');
  assert.deepEqual(t.events, ['ready']);
  t.search('a');
  t.search('b'); // stops a
  t.feed('bestmove a0a1'); // a's answer, read as such
  assert.deepEqual(t.events.slice(-2), ['a stopped', 'b start']);
  t.feed('bestmove h0g2');
  assert.deepEqual(t.events.slice(-1), ['b best h0g2']);
});

test('a refused position: the search is dropped, its answer too, whether or not it comes', () => {
  for (const answers of [true, false]) {
    const t = makeClient();
    t.search('a');
    t.feed('info string CRITICAL ERROR: illegal position');
    assert.equal(t.sent.at(-1), 'isready');
    assert.equal(t.client.searching, false);
    if (answers) t.feed('bestmove (none)');
    t.feed('readyok');
    t.search('b');
    t.feed('bestmove h2e2');
    assert.deepEqual(t.events, ['a start', 'refused', 'ready', 'b start', 'b best h2e2'], String(answers));
  }
});

test('connectEngine reports the start once and gives the reference back once', async () => {
  const log: string[] = [];
  const listeners: ((e: { line: string }) => void)[] = [];
  const link = {
    start: async () => void log.push('start'),
    stop: async () => void log.push('stop'),
    addOutputListener: (cb: (e: { line: string }) => void) => {
      listeners.push(cb);
      return { remove: () => log.push('remove output') };
    },
    addErrorListener: () => ({ remove: () => log.push('remove errors') }),
  };
  const heard: string[] = [];
  const release = connectEngine(link, {
    onLine: (line) => heard.push(line),
    onError: () => {},
    onStarted: () => heard.push('started'),
    onStartFailed: () => {},
  });
  await new Promise((r) => setTimeout(r, 0));
  listeners[0]({ line: 'readyok' });
  release();
  release();
  listeners[0]({ line: 'late' });
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(heard, ['started', 'readyok']);
  assert.deepEqual(log, ['start', 'remove output', 'remove errors', 'stop']);
});
