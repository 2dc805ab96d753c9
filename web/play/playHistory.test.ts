import test from 'node:test';
import assert from 'node:assert/strict';
import { gameSourceLabel } from '../content/itemLocationLabels';
import {
  INITIAL_PLAY_HISTORY,
  START_POSITION_FEN,
  addPlayedGame,
  gameById,
  eloChangeText,
  historyMoveCount,
  isRatedGame,
  playOutcome,
  type NewPlayedGame,
} from './playHistory';

const ENGINE_BLACK = { red: false, black: true };
const ENGINE_RED = { red: true, black: false };
const BOTH_HUMAN = { red: false, black: false };
const BOTH_ENGINE = { red: true, black: true };

function game(over: Partial<NewPlayedGame> = {}): NewPlayedGame {
  return {
    startFen: START_POSITION_FEN,
    uciMoves: ['h2e2', 'h9g7', 'h0g2'],
    outcome: 'win',
    humanSide: 'red',
    depth: 10,
    rated: true,
    ...over,
  };
}

test('outcome of a finished game from the human view', () => {
  const cases: [typeof ENGINE_BLACK, 'red' | 'black', 'red' | 'black' | null, string | null, string][] = [
    [ENGINE_BLACK, 'red', 'red', null, 'win'],
    [ENGINE_BLACK, 'red', 'black', null, 'loss'],
    [ENGINE_RED, 'black', 'black', null, 'win'],
    [ENGINE_RED, 'black', 'red', null, 'loss'],
    [ENGINE_BLACK, 'red', null, 'repetition', 'draw'],
    [ENGINE_BLACK, 'red', null, 'sixtyMove', 'draw'],
    // With no single human side the result is a draw whoever won.
    [BOTH_HUMAN, 'red', 'red', null, 'draw'],
    [BOTH_ENGINE, 'red', 'black', null, 'draw'],
  ];
  for (const [sides, human, winner, drawn, expected] of cases) {
    assert.equal(playOutcome(sides, human, winner, drawn), expected, JSON.stringify({ sides, winner, drawn }));
  }
});

test('rated only for one human side, the start position and a level depth', () => {
  const other = '4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1';
  const blackToMoveStart = START_POSITION_FEN.replace(' w ', ' b ');
  const cases: [Parameters<typeof isRatedGame>[0], boolean][] = [
    [{ sides: ENGINE_BLACK, customPosition: false, customDepth: false, startFen: START_POSITION_FEN }, true],
    [{ sides: ENGINE_RED, customPosition: false, customDepth: false, startFen: START_POSITION_FEN }, true],
    [{ sides: ENGINE_BLACK, customPosition: true, customDepth: false, startFen: START_POSITION_FEN }, false],
    [{ sides: ENGINE_BLACK, customPosition: false, customDepth: true, startFen: START_POSITION_FEN }, false],
    [{ sides: BOTH_HUMAN, customPosition: false, customDepth: false, startFen: START_POSITION_FEN }, false],
    [{ sides: BOTH_ENGINE, customPosition: false, customDepth: false, startFen: START_POSITION_FEN }, false],
    // A book item's position is not the start position: unrated.
    [{ sides: ENGINE_BLACK, customPosition: false, customDepth: false, startFen: other }, false],
    [{ sides: ENGINE_BLACK, customPosition: false, customDepth: false, startFen: blackToMoveStart }, false],
  ];
  for (const [input, rated] of cases) assert.equal(isRatedGame(input), rated, JSON.stringify(input));
});

test('recording games: ids, Elo against the level, unrated games and the limit', () => {
  let { state, record } = addPlayedGame(INITIAL_PLAY_HISTORY, game(), 1000);
  assert.equal(record.id, '1000-3');
  assert.deepEqual([record.eloBefore, record.eloAfter, state.playerElo], [1200, 1224, 1224]);

  // Legacy depth 12 rates against Easy (1000).
  ({ record } = addPlayedGame(INITIAL_PLAY_HISTORY, game({ depth: 12, outcome: 'loss' }), 1));
  assert.equal(record.eloAfter, 1176);
  // A depth without a level rates against the player's own rating.
  ({ record } = addPlayedGame(INITIAL_PLAY_HISTORY, game({ depth: 7 }), 1));
  assert.equal(record.eloAfter, 1216);
  // Unrated: the rating does not move.
  ({ state, record } = addPlayedGame(state, game({ rated: false, outcome: 'loss' }), 2000));
  assert.deepEqual([record.eloBefore, record.eloAfter, state.playerElo], [1224, 1224, 1224]);

  let s = INITIAL_PLAY_HISTORY;
  for (let i = 0; i < 101; i++) s = addPlayedGame(s, game({ outcome: i % 2 ? 'win' : 'loss', uciMoves: [] }), i).state;
  assert.equal(s.games.length, 100);
  assert.equal(s.games[0].ts, 100);
  assert.equal(s.games[99].ts, 1, 'the oldest game was pushed out');
  const kept = s.games.reduce((sum, g) => sum + g.eloAfter - g.eloBefore, 0);
  assert.notEqual(s.playerElo - 1200, kept, 'the rating keeps the change of the dropped game');
});

test('gameById and the source label', () => {
  const { state } = addPlayedGame(INITIAL_PLAY_HISTORY, game(), 5);
  assert.equal(gameById(state.games, '5-3')?.ts, 5);
  assert.equal(gameById(state.games, ''), undefined);
  assert.equal(gameById(state.games, 'nope'), undefined);
  assert.equal(
    gameSourceLabel({
      bookKey: 'b',
      itemId: 1,
      seriesTitle: 'S',
      bookTitle: 'S',
      chapterTitle: '',
      itemTitle: 'Item 1',
    }),
    'S · Item 1',
  );
  assert.equal(
    gameSourceLabel({ bookKey: 'b', itemId: 1, seriesTitle: 'S', bookTitle: 'B', chapterTitle: 'C', itemTitle: 'I' }),
    'S · B · C · I',
  );
});

test('history row texts: move count and rating change', () => {
  assert.deepEqual([0, 1, 2, 9, 10].map(historyMoveCount), [0, 1, 1, 5, 5]);
  const won = addPlayedGame(INITIAL_PLAY_HISTORY, game(), 1).record;
  const lost = addPlayedGame(INITIAL_PLAY_HISTORY, game({ outcome: 'loss' }), 1).record;
  const unrated = addPlayedGame(INITIAL_PLAY_HISTORY, game({ rated: false }), 1).record;
  const even = addPlayedGame(INITIAL_PLAY_HISTORY, game({ depth: 7, outcome: 'draw' }), 1).record;
  assert.deepEqual([won, lost, unrated, even].map(eloChangeText), ['+24', '\u22128', null, null]);
});
