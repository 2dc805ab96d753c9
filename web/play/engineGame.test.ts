import test from 'node:test';
import assert from 'node:assert/strict';
import { EngineGame, type EngineGameOptions, type GameClock } from './engineGame';
import { selectionStep } from '../board/moveSelection';
import { gameStateFromFen } from '../xiangqi';
import { connectRecordingEngine } from '../engine/testkit/recordingLink';
import type { EngineLink } from '../engine/engineLink';
import { engineServiceFor } from '../engine/engineService';

// A clock whose time only moves when the test says so.
class FakeClock implements GameClock {
  t = 0;
  private seq = 0;
  private timers = new Map<number, { due: number; fn: () => void }>();
  now = () => this.t;
  setTimeout = (fn: () => void, ms: number) => {
    const id = ++this.seq;
    this.timers.set(id, { due: this.t + ms, fn });
    return id;
  };
  clearTimeout = (h: unknown) => {
    this.timers.delete(h as number);
  };
  advance(ms: number): void {
    const end = this.t + ms;
    for (;;) {
      let next: [number, { due: number; fn: () => void }] | null = null;
      for (const entry of this.timers) if (entry[1].due <= end && (!next || entry[1].due < next[1].due)) next = entry;
      if (!next) break;
      this.timers.delete(next[0]);
      this.t = next[1].due;
      next[1].fn();
    }
    this.t = end;
  }
}

// A scripted engine: records what the game sends; the test plays its answers.
async function startGame(options: EngineGameOptions, opts: { ready?: boolean } = {}) {
  const clock = new FakeClock();
  const game = new EngineGame(options, clock);
  const sent = await connectRecordingEngine(game);
  if (opts.ready !== false) game.handleEngineLine('readyok');
  /** A move made on the board; true when the game played it. */
  const press = (uci: string) => {
    const sq = (s: string) => ({ col: s.charCodeAt(0) - 97, row: Number(s.slice(1)) });
    return game.playMove(sq(uci.slice(0, 2)), sq(uci.slice(2, 4)));
  };
  const goLines = () => sent.filter((l) => l.startsWith('go '));
  return { game, clock, sent, press, goLines, snap: () => game.getSnapshot() };
}

const ENGINE_BLACK = { red: false, black: true };
const NOBODY = { red: false, black: false };

test('engine moves wait until 1500 ms after the search began, or apply at once when later', async () => {
  for (const [answerAt, appliedAt] of [
    [300, 1500],
    [2000, 2000],
  ]) {
    const { game, clock, sent, press, snap } = await startGame({ engineSides: ENGINE_BLACK, searchDepth: 5 });
    press('h2e2');
    assert.equal(snap().state.moves.length, 1);
    assert.equal(snap().engineStatus, 'thinking');
    assert.deepEqual(sent.slice(-3), [
      'setoption name MultiPV value 2',
      'position fen rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1 moves h2e2',
      'go depth 5',
    ]);
    clock.advance(answerAt);
    game.handleEngineLine('info depth 5 seldepth 7 multipv 1 score cp 12 pv h9g7 h0g2');
    game.handleEngineLine('info depth 5 seldepth 7 multipv 2 score cp 3 pv b9c7');
    game.handleEngineLine('bestmove h9g7 ponder h0g2');
    if (appliedAt > answerAt) {
      clock.advance(appliedAt - answerAt - 1);
      assert.equal(snap().state.moves.length, 1, `not yet at ${clock.t} ms`);
      clock.advance(1);
    }
    assert.equal(snap().state.moves.length, 2, `applied at ${appliedAt} ms`);
    assert.equal(snap().lastMove?.notation, 'M8.7');
    assert.equal(snap().engineStatus, 'ready');
    assert.equal(snap().sideToMove, 'red');
  }
});

test('undo takes back the engine reply with the human move, or one move when the engine has not replied', async () => {
  const { game, clock, press, snap } = await startGame({ engineSides: ENGINE_BLACK, searchDepth: 5 });
  press('h2e2');
  game.handleEngineLine('bestmove h9g7');
  clock.advance(1500);
  assert.equal(snap().state.moves.length, 2);
  game.undo();
  assert.equal(snap().state.moves.length, 0);
  assert.equal(snap().sideToMove, 'red');

  // Engine not ready yet: the human's move stands alone.
  const other = await startGame({ engineSides: ENGINE_BLACK, searchDepth: 5 }, { ready: false });
  other.press('h2e2');
  assert.equal(other.snap().state.moves.length, 1);
  other.game.undo();
  assert.equal(other.snap().state.moves.length, 0);
  assert.equal(other.snap().sideToMove, 'red');
});

test('a move repeating a position a third time is refused while another move exists', async () => {
  const fen = '3k5/9/9/9/9/9/9/9/9/R3K4 w - - 0 1';
  const state = gameStateFromFen(fen);
  const { clock, press, snap } = await startGame(
    { engineSides: NOBODY, initialState: state, initialSideToMove: 'red' },
    { ready: false },
  );
  for (const m of ['a0a1', 'd9d8', 'a1a0', 'd8d9', 'a0a1', 'd9d8', 'a1a0']) press(m);
  assert.equal(snap().state.moves.length, 7);
  assert.equal(press('d8d9'), false, 'refused: the board keeps the piece selected');
  assert.equal(snap().state.moves.length, 7, 'third repetition refused');
  assert.equal(snap().notice, 'play.status.noRepetition');
  assert.equal(press('d8d7'), true);
  assert.equal(snap().state.moves.length, 8, 'another move is fine');
  clock.advance(2500);
  assert.equal(snap().notice, null);
});

test('checkmate ends the game once, with no search and no coach pause after it', async () => {
  const fen = '4k4/R8/9/9/9/9/9/9/9/1R1K5 w - - 0 1';
  const { game, clock, press, snap, goLines } = await startGame({
    engineSides: ENGINE_BLACK,
    searchDepth: 5,
    coachEnabled: true,
    initialState: gameStateFromFen(fen),
    initialSideToMove: 'red',
  });
  // The coach looks at the position first and prefers another move.
  assert.equal(goLines().length, 1);
  game.handleEngineLine('info depth 12 score cp 900 pv a8a9');
  let ends = 0;
  let previous = snap().winner;
  game.subscribe(() => {
    if (snap().winner && !previous) ends += 1;
    previous = snap().winner;
  });
  press('b0b9');
  assert.equal(snap().winner, 'red');
  assert.equal(snap().coachPause, false);
  assert.equal(ends, 1);
  game.handleEngineLine('bestmove a8a9');
  clock.advance(5000);
  press('b9b8');
  assert.equal(goLines().length, 1, 'nothing searched after the mate');
  assert.equal(snap().state.moves.length, 1);
  assert.equal(ends, 1);
});

test('a start position that is already mate is a finished game with no move and no search', async () => {
  // Black to move, mated by the two chariots.
  const fen = '1R2k4/R8/9/9/9/9/9/9/9/3K5 b - - 0 1';
  const { snap, goLines } = await startGame({
    engineSides: { red: true, black: false },
    initialState: gameStateFromFen(fen),
    initialSideToMove: 'black',
  });
  assert.equal(snap().winner, 'red');
  assert.equal(snap().state.moves.length, 0);
  assert.equal(goLines().length, 0);
});

test('hints: near-best lines only, each legal move once', async () => {
  const { game, sent, snap } = await startGame({ engineSides: ENGINE_BLACK, searchDepth: 5 });
  game.requestHint();
  assert.equal(snap().hintLoading, true);
  assert.deepEqual(sent.slice(-1), ['go depth 18 movetime 8000']);
  game.handleEngineLine('info depth 18 multipv 1 score cp 40 pv h2e2 h9g7');
  game.handleEngineLine('info depth 18 multipv 2 score cp -20 pv b0c2');
  game.handleEngineLine('info depth 18 multipv 3 score cp -70 pv c3c4');
  game.handleEngineLine('bestmove h2e2');
  assert.equal(snap().hintLoading, false);
  assert.deepEqual(
    snap().hintMoves.map((m) => m.notation),
    ['P2-5', 'M8.7'],
  );
  game.clearHint();
  assert.deepEqual(snap().hintMoves, []);
});

test('coach: a move losing 250 cp pauses with a mistake; a 150 cp loss does not', async () => {
  for (const [afterCp, pauses] of [
    [220, true],
    [120, false],
  ] as const) {
    const { game, press, snap, goLines } = await startGame({
      engineSides: ENGINE_BLACK,
      searchDepth: 5,
      coachEnabled: true,
    });
    assert.equal(goLines().at(-1), 'go depth 12', 'the coach looks before the human moves');
    game.handleEngineLine('info depth 12 multipv 1 score cp 30 pv h2e2 h9g7');
    game.handleEngineLine('bestmove h2e2');
    press('b0c2');
    assert.equal(snap().coachPause, true);
    assert.equal(goLines().at(-1), 'go depth 12', 'the coach looks after the move');
    // Black to move now: +afterCp for black is −afterCp for red.
    game.handleEngineLine(`info depth 12 multipv 1 score cp ${afterCp} pv h9g7`);
    game.handleEngineLine('bestmove h9g7');
    if (pauses) {
      assert.equal(snap().coachPause, true);
      assert.equal(snap().coachFeedback?.quality, 'mistake');
      assert.equal(snap().coachFeedback?.cpLoss, 250);
      assert.equal(snap().coachFeedback?.bestMove.notation, 'P2-5');
      assert.equal(snap().engineStatus, 'ready', 'the engine waits for the player');
      game.revealCoachBetter();
      assert.equal(snap().state.moves.length, 0);
      assert.deepEqual(
        snap().hintMoves.map((m) => m.notation),
        ['P2-5'],
      );
      assert.equal(snap().coachPause, false);
    } else {
      assert.equal(snap().coachPause, false);
      assert.equal(snap().engineStatus, 'thinking', 'the engine plays on');
    }
  }
});

test('after a refused position or an unplayable answer the engine is not asked again', async () => {
  for (const answer of ['CRITICAL ERROR: position is illegal', 'bestmove a0a5']) {
    const { game, clock, press, snap, goLines } = await startGame({ engineSides: ENGINE_BLACK, searchDepth: 5 });
    press('h2e2');
    assert.equal(goLines().length, 1);
    clock.advance(300);
    game.handleEngineLine(answer);
    game.handleEngineLine('readyok');
    clock.advance(5000);
    assert.equal(snap().errorMessage, 'play.status.illegalPosition', answer);
    assert.equal(snap().engineStatus, 'ready');
    assert.equal(goLines().length, 1, `no new search after ${answer}`);
    assert.equal(snap().state.moves.length, 1);
  }
});

test('an illegal start position starts no engine and says so', async () => {
  // Two red kings.
  const fen = '4k4/9/9/9/9/9/9/9/4K4/3K5 w - - 0 1';
  const { snap, sent } = await startGame(
    { engineSides: ENGINE_BLACK, initialState: gameStateFromFen(fen), initialSideToMove: 'red' },
    { ready: false },
  );
  assert.deepEqual(sent, []);
  assert.equal(snap().engineStatus, 'idle');
  assert.equal(snap().errorMessage, 'play.status.illegalPosition');
});

test('engine against engine: each search starts 1000 ms after the previous move, moves apply at once', async () => {
  const { game, clock, goLines, snap } = await startGame({ engineSides: { red: true, black: true }, searchDepth: 5 });
  assert.equal(goLines().length, 0);
  clock.advance(999);
  assert.equal(goLines().length, 0);
  clock.advance(1);
  assert.equal(goLines().length, 1);
  clock.advance(100);
  game.handleEngineLine('bestmove h2e2');
  assert.equal(snap().state.moves.length, 1, 'applied as soon as it arrives');
  clock.advance(999);
  assert.equal(goLines().length, 1);
  clock.advance(1);
  assert.equal(goLines().length, 2);
  game.handleEngineLine('bestmove h9g7');
  assert.equal(snap().state.moves.length, 2);
  assert.equal(snap().sideToMove, 'red');
});

test('which presses belong to play and which mark squares', async () => {
  const { snap } = await startGame({ engineSides: NOBODY });
  const sq = (s: string) => ({ col: s.charCodeAt(0) - 97, row: Number(s.slice(1)) });
  const cases: [string, string | null, boolean][] = [
    ['h2', null, true], // a cannon that can move
    ['e0', null, true], // the king can step forward
    ['d0', null, true], // an advisor can step to e1
    ['h9', null, false], // the other side's piece
    ['e5', null, false], // an empty square
    ['e2', 'h2', true], // a legal target of the selected cannon
    ['h2', 'h2', true], // the selected square again
    ['h5', 'h2', true],
    ['d5', 'h2', false], // not a target: free for a mark
  ];
  for (const [square, selected, plays] of cases) {
    const step = selectionStep(selected ? sq(selected) : null, sq(square), snap().moveDests);
    assert.equal(step.kind !== 'pass', plays, `${square} with ${selected}`);
  }
});

test("the human's moves are offered only while the human may move", async () => {
  const cases: [string, EngineGameOptions, (g: Awaited<ReturnType<typeof startGame>>) => void, number][] = [
    ['the human to move', { engineSides: NOBODY }, () => {}, 44],
    ["the engine's turn", { engineSides: { red: true, black: false } }, () => {}, 0],
    [
      'the engine thinking after the move',
      { engineSides: ENGINE_BLACK },
      (g) => {
        g.press('h2e2');
      },
      0,
    ],
  ];
  for (const [name, options, act, moves] of cases) {
    const g = await startGame(options);
    act(g);
    let count = 0;
    for (const targets of g.snap().moveDests.values()) count += targets.length;
    assert.equal(count, moves, name);
  }
});

test("the engine's move waits for another screen's search and then starts once", async () => {
  const clock = new FakeClock();
  const game = new EngineGame({ engineSides: ENGINE_BLACK, searchDepth: 5 }, clock);
  const sent: string[] = [];
  const link: EngineLink = {
    start: () => Promise.resolve(),
    stop: () => Promise.resolve(),
    send: (line) => sent.push(line),
    addOutputListener: () => ({ remove() {} }),
    addErrorListener: () => ({ remove() {} }),
  };
  game.connect(link);
  await new Promise((r) => setTimeout(r, 0));
  game.handleEngineLine('readyok');
  // Another screen of the page searches on the same engine.
  const other = engineServiceFor(link).open();
  other.search({
    position: { startFen: 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1', moves: [] },
    lines: 1,
    depth: 12,
  });
  const goes = () => sent.filter((l) => l.startsWith('go '));
  game.playMove({ col: 7, row: 2 }, { col: 4, row: 2 });
  assert.equal(game.getSnapshot().state.moves.length, 1);
  assert.deepEqual(goes(), ['go depth 12'], "the game's search waits; the other one is not stopped");
  game.handleEngineLine('bestmove a9a8');
  assert.deepEqual(goes(), ['go depth 12', 'go depth 5']);
  assert.equal(game.getSnapshot().engineStatus, 'thinking');
  clock.advance(1500);
  game.handleEngineLine('bestmove h9g7');
  assert.equal(game.getSnapshot().state.moves.length, 2);
  other.close();
});
