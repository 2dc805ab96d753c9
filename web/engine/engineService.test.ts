import test from 'node:test';
import assert from 'node:assert/strict';
import type { EngineLink } from './engineLink';
import type { SearchSpec } from './engineClient';
import { EngineService, type EngineChannel } from './engineService';

const FEN = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
const tick = () => new Promise((r) => setTimeout(r, 0));

// An engine that records what it is sent and the references taken on it; the
// test plays its output.
function makeService() {
  const sent: string[] = [];
  const log: string[] = [];
  let output: ((e: { line: string }) => void) | null = null;
  let error: ((e: { message: string }) => void) | null = null;
  const link: EngineLink = {
    start: async () => void log.push('start'),
    stop: async () => void log.push('stop'),
    send: (line) => sent.push(line),
    addOutputListener: (cb) => {
      output = cb;
      return { remove: () => (output = null) };
    },
    addErrorListener: (cb) => {
      error = cb;
      return { remove: () => (error = null) };
    },
  };
  const service = new EngineService(link);
  const heard: string[] = [];
  const open = (name: string) => {
    const channel = service.open({
      onReady: () => heard.push(`${name} ready`),
      onRefused: () => heard.push(`${name} refused`),
      onError: (m) => heard.push(`${name} error ${m}`),
    });
    const search = (label: string, moves: string[] = []) =>
      channel.search(spec(moves), {
        onStart: () => heard.push(`${label} start`),
        onInfo: (info) => heard.push(`${label} info ${info.scoreCp}`),
        onBestMove: (move) => heard.push(`${label} best ${move}`),
        onStopped: () => heard.push(`${label} stopped`),
      });
    return { channel, search };
  };
  return {
    service,
    sent,
    log,
    heard,
    open,
    say: (...lines: string[]) => lines.forEach((line) => output?.({ line })),
    fail: (message: string) => error?.({ message }),
    gos: () => sent.filter((l) => l.startsWith('go ')).length,
    positions: () => sent.filter((l) => l.startsWith('position ')),
  };
}

function spec(moves: string[]): SearchSpec {
  return { position: { startFen: FEN, moves }, lines: 1, depth: 8 };
}

async function readyService(...names: string[]) {
  const t = makeService();
  const screens = names.map((n) => t.open(n));
  await tick();
  t.say('readyok');
  t.heard.length = 0;
  return { ...t, screens };
}

test('the engine starts once for all screens, is introduced once, and stops when the last screen closes', async () => {
  const t = makeService();
  const a = t.open('a');
  const b = t.open('b');
  await tick();
  assert.deepEqual(t.sent, ['uci', 'ucinewgame', 'isready']);
  t.say('readyok');
  const c = t.open('c'); // the engine already runs: told at once, with no new introduction
  await tick();
  assert.deepEqual(t.heard, ['a ready', 'b ready', 'c ready']);
  assert.equal(t.sent.length, 3);
  a.channel.close();
  b.channel.close();
  await tick();
  assert.deepEqual(t.log, ['start']);
  c.channel.close();
  c.channel.close();
  await tick();
  assert.deepEqual(t.log, ['start', 'stop']);
  // A later screen starts a new process, introduced afresh.
  t.open('d');
  await tick();
  assert.deepEqual(t.log, ['start', 'stop', 'start']);
  assert.deepEqual(t.sent.slice(3), ['uci', 'ucinewgame', 'isready']);
});

test("two screens searching: one waits for the other's answer, and neither hears the other's lines", async () => {
  const t = await readyService('play', 'review');
  const [play, review] = t.screens;
  play.search('p1', ['h2e2']);
  review.search('r1');
  // The review's search waits; the play's search is not stopped for it.
  assert.equal(t.gos(), 1);
  assert.ok(!t.sent.includes('stop'));
  assert.equal(review.channel.hasQueued, true);
  t.say('info depth 8 score cp 11 pv h9g7', 'bestmove h9g7');
  assert.equal(t.gos(), 2);
  assert.equal(t.positions().at(-1), `position fen ${FEN}`);
  // The play asks again while the review runs: it waits its turn in its turn.
  play.search('p2', ['h2e2', 'h9g7']);
  t.say('info depth 8 score cp 22 pv b0c2', 'bestmove b0c2');
  t.say('info depth 8 score cp 33 pv b9c7', 'bestmove b9c7');
  assert.deepEqual(t.heard, [
    'p1 start',
    'p1 info 11',
    'p1 best h9g7',
    'r1 start',
    'r1 info 22',
    'r1 best b0c2',
    'p2 start',
    'p2 info 33',
    'p2 best b9c7',
  ]);
});

test('screens take turns: a screen that searches again at once does not starve another', async () => {
  const t = await readyService('review', 'play');
  const [review, play] = t.screens;
  let positions = 0;
  const next = () =>
    review.channel.search(spec([]), {
      onBestMove: () => {
        positions += 1;
        next();
      },
    });
  next();
  play.search('p');
  t.say('bestmove a0a1'); // the review's first position
  assert.deepEqual(t.heard, ['p start']);
  t.say('bestmove h2e2');
  assert.deepEqual(t.heard.slice(-1), ['p best h2e2']);
  t.say('bestmove a0a1');
  assert.equal(positions, 2);
});

test("a cancelled search's late lines and answer reach nobody", async () => {
  const cases: [string, (t: Awaited<ReturnType<typeof readyService>>) => void][] = [
    ['stopped, then the same screen searches again', (t) => t.screens[0].search('a2')],
    ['stopped, then another screen searches', (t) => t.screens[1].search('b1')],
    [
      'its screen closed while another screen waited',
      (t) => {
        t.screens[1].search('b1');
        t.screens[0].channel.close();
      },
    ],
  ];
  for (const [name, after] of cases) {
    const t = await readyService('a', 'b');
    t.screens[0].search('a1');
    if (!name.startsWith('its screen')) t.screens[0].channel.stop();
    after(t);
    assert.equal(t.sent.filter((l) => l === 'stop').length, 1, name);
    assert.equal(t.gos(), 2, name);
    // The engine finishes the stopped search before it reads the next one.
    t.say('info depth 5 score cp -500 pv a0a1', 'bestmove a0a1');
    t.say('info depth 8 score cp 40 pv h2e2', 'bestmove h2e2');
    const next = t.heard.find((h) => h.endsWith(' start') && !h.startsWith('a1'))!.split(' ')[0];
    assert.deepEqual(t.heard, ['a1 start', `${next} start`, `${next} info 40`, `${next} best h2e2`], name);
  }
});

test("a screen's newer search replaces its waiting one and keeps its turn", async () => {
  const t = await readyService('a', 'b', 'c');
  const [a, b, c] = t.screens;
  a.search('a1');
  b.search('b1');
  c.search('c1');
  b.search('b2', ['h2e2']);
  t.say('bestmove a0a1');
  t.say('bestmove a0a1');
  t.say('bestmove a0a1');
  assert.deepEqual(
    t.heard.filter((h) => h.endsWith('start')),
    ['a1 start', 'b2 start', 'c1 start'],
  );
  assert.equal(t.positions()[1], `position fen ${FEN} moves h2e2`);
});

test('a refusal goes to the screen whose search it was; an engine failure to every screen', async () => {
  const t = await readyService('a', 'b');
  const [a, b] = t.screens;
  a.search('a1');
  b.search('b1');
  t.say('info string CRITICAL ERROR: illegal position', 'readyok');
  assert.deepEqual(t.heard, ['a1 start', 'a refused', 'b1 start']);
  t.heard.length = 0;
  a.search('a2');
  t.fail('engine crashed');
  assert.deepEqual(t.heard, ['a error engine crashed', 'b error engine crashed']);
  // Nothing was waiting any more: the late answers start nothing.
  t.say('bestmove h2e2', 'bestmove h2e2');
  assert.deepEqual(t.heard.length, 2);
  assert.equal((b.channel as EngineChannel).searching, false);
});
