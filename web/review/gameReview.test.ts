import test from 'node:test';
import assert from 'node:assert/strict';
import { GameReviewAnalysis } from './gameReview';
import { connectRecordingEngine } from '../engine/testkit/recordingLink';

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';

async function review(startFen: string, uciMoves: string[]) {
  const analysis = new GameReviewAnalysis({ startFen, uciMoves });
  const sent = await connectRecordingEngine(analysis);
  return { analysis, sent, snap: () => analysis.getSnapshot() };
}

test('every position is searched once, in order, with one line per search', async () => {
  const { analysis, sent, snap } = await review(START, ['h2e2', 'h9g7', 'xx', 'b0c2']);
  assert.equal(snap().steps.length, 2, 'moves after an unreadable token are not reviewed');
  assert.equal(snap().totalPositions, 3);
  assert.equal(snap().status, 'analyzing');
  // A stale answer from someone else's search before our sync point is ignored.
  analysis.handleLine('bestmove a0a1');
  analysis.handleLine('readyok');
  const positions: string[] = [];
  const scores = [20, 30, -40];
  for (let p = 0; p < 3; p++) {
    positions.push(sent.filter((l) => l.startsWith('position ')).at(-1)!);
    assert.equal(sent.at(-1), 'go depth 12');
    assert.equal(sent.at(-3), 'setoption name MultiPV value 1');
    analysis.handleLine(`info depth 12 multipv 2 score cp -999 pv a0a1`);
    analysis.handleLine(`info depth 12 multipv 1 score cp ${scores[p]} pv ${p === 1 ? 'h9g7 h0g2' : 'h0g2'}`);
    analysis.handleLine('bestmove x');
    assert.equal(snap().analyzedCount, p + 1);
  }
  assert.deepEqual(positions, [
    `position fen ${START}`,
    `position fen ${START} moves h2e2`,
    `position fen ${START} moves h2e2 h9g7`,
  ]);
  assert.equal(snap().status, 'done');
  // Red view: +20, −30 (black to move, +30 for black), −40.
  assert.deepEqual(snap().evalsRed, [20, -30, -40]);
  const [first, second] = snap().reviews;
  assert.equal(first.cpLoss, 50);
  assert.equal(first.quality, 'good');
  assert.equal(first.bestNotation, 'M2.3', 'the engine preferred another move');
  assert.equal(second.cpLoss, 0);
  assert.equal(second.bestMove, null, 'a move shown as best has no better line');
});

test('a mated final position gets the full mate value without a search', async () => {
  const fen = '4k4/R8/9/9/9/9/9/9/9/1R1K5 w - - 0 1';
  const { analysis, sent, snap } = await review(fen, ['b0b9']);
  analysis.handleLine('readyok');
  analysis.handleLine('info depth 12 score mate 1 pv b0b9');
  analysis.handleLine('bestmove b0b9');
  assert.equal(snap().status, 'done');
  assert.deepEqual(snap().evalsRed, [29999, 30000]);
  assert.equal(sent.filter((l) => l.startsWith('go ')).length, 1);
});

test('an illegal start position ends in an error; an empty one waits', async () => {
  const bad = await review('4k4/9/9/9/9/9/9/9/4K4/3K5 w - - 0 1', []);
  assert.equal(bad.snap().status, 'error');
  assert.equal(bad.snap().errorMessage, 'play.status.illegalPosition');
  assert.deepEqual(bad.sent, []);
  const empty = await review('', []);
  assert.equal(empty.snap().status, 'starting');
  assert.deepEqual(empty.sent, []);
});
