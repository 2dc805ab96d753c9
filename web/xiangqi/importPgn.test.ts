import test from 'node:test';
import assert from 'node:assert/strict';
import { boardFromFen } from './board';
import { parseMoveText, resolveMoveText } from './importMoveText';
import { cleanMoveToken, isPgnFileName, parsePgnGames, splitPgnGames, tokenizePgnMoves } from './importPgn';
import {
  MAX_COMMENT_LENGTH,
  MAX_FILE_MOVES,
  MAX_PGN_VARIATION_DEPTH,
  MAX_TREE_DEPTH,
  countTreeMoves,
  fileMoveBudget,
  type MoveTreeNode,
} from './importTree';

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';

function one(text: string) {
  const batch = parsePgnGames(text);
  assert.equal(batch.ok.length, 1, `games of ${JSON.stringify(text.slice(0, 60))}`);
  return batch.ok[0];
}

const n = (uci: string, children: MoveTreeNode[] = [], comment?: string): MoveTreeNode =>
  comment ? { uci, children, comment } : { uci, children };

test('file names', () => {
  assert.equal(isPgnFileName(' games.PGN '), true);
  assert.equal(isPgnFileName('games.pgn.txt'), false);
});

test('move tokens are cleaned of numbers, annotations and full-width forms', () => {
  const cases: [string, string | null][] = [
    ['1.', null],
    ['12...', null],
    ['12', null],
    ['...', null],
    ['$14', null],
    ['1-0', null],
    ['1/2-1/2', null],
    ['*', null],
    ['1.h2e2', 'h2e2'],
    ['3...h7e7!?', 'h7e7'],
    ['炮二平五！', '炮二平五'],
    ['马８进７', '马8进7'],
    ['Ｃ２＝５', 'C2=5'],
    ['h2e2+', 'h2e2'],
    ['!!', null],
  ];
  for (const [raw, out] of cases) assert.equal(cleanMoveToken(raw), out, raw);
});

test('move texts in ICCS, Chinese and WXF notation', () => {
  const b = boardFromFen(START);
  const cases: [string, string, string | null][] = [
    // text, side, expected UCI (null: unreadable or no legal move)
    ['h2e2', 'red', 'h2e2'],
    ['H2-E2', 'red', 'h2e2'],
    ['h2xe2', 'red', 'h2e2'],
    ['h2:e2', 'red', 'h2e2'],
    ['h2e3', 'red', null], // a cannon cannot move diagonally; no other notation is tried
    ['炮二平五', 'red', 'h2e2'],
    ['炮8平5', 'black', 'h7e7'],
    ['马二进三', 'red', 'h0g2'],
    ['傌二进三', 'red', 'h0g2'],
    ['馬8進7', 'black', 'h9g7'],
    ['兵七进一', 'red', 'c3c4'],
    ['卒3进1', 'black', 'c6c5'],
    ['相三进五', 'red', 'g0e2'],
    ['仕四进五', 'red', 'f0e1'],
    ['帅五进一', 'red', 'e0e1'],
    ['车一进一', 'red', 'i0i1'],
    ['俥九平八', 'red', null], // blocked by its own horse
    ['C2.5', 'red', 'h2e2'],
    ['C2=5', 'red', 'h2e2'],
    ['c8.5', 'black', 'h7e7'],
    ['H2+3', 'red', 'h0g2'],
    ['N8+7', 'black', 'h9g7'],
    ['E3+5', 'red', 'g0e2'],
    ['B7+5', 'red', 'c0e2'],
    ['A4+5', 'red', 'f0e1'],
    ['K5+1', 'red', 'e0e1'],
    ['P7+1', 'red', 'c3c4'],
    ['R1+1', 'red', 'i0i1'],
    ['C5.1', 'red', null], // read as WXF: no cannon stands on file 5
    ['X1.2', 'red', null], // the Vietnamese notation is not read in PGN
    ['炮二平', 'red', null],
    ['炮平五', 'red', null], // neither a file nor a position word
  ];
  for (const [text, side, uci] of cases) {
    const m = parseMoveText(text);
    const r = m && resolveMoveText(b, side as 'red' | 'black', m);
    assert.equal(
      r ? `${String.fromCharCode(97 + r.from.col)}${r.from.row}${String.fromCharCode(97 + r.to.col)}${r.to.row}` : null,
      uci,
      text,
    );
  }
});

test('position words and signs pick among pieces on one file', () => {
  // Red chariots on e2 and e5, red pawns on a5, a6 and a7 (a file of three), kings apart.
  const b = boardFromFen('3k5/9/P8/P8/P3R4/9/9/4R4/9/5K3');
  const cases: [string, string | null][] = [
    ['前车进一', 'e5e6'],
    ['后车进一', 'e2e3'],
    ['後車平四', 'e2f2'],
    ['车五进一', 'e5e6'], // without a word: the front piece first
    ['车五退一', 'e2e1'], // a retreat tries the rear piece first
    ['+R+1', 'e5e6'],
    ['R-+1', 'e2e3'],
    ['前兵平八', 'a7b7'],
    ['中兵平八', 'a6b6'],
    ['后兵进一', null], // the rear pawn would land on its own pawn
  ];
  for (const [text, uci] of cases) {
    const m = parseMoveText(text);
    const r = m && resolveMoveText(b, 'red', m);
    assert.equal(
      r ? `${String.fromCharCode(97 + r.from.col)}${r.from.row}${String.fromCharCode(97 + r.to.col)}${r.to.row}` : null,
      uci,
      text,
    );
  }
});

test('splitting text into games: BOM, CRLF, tags, blank lines', () => {
  const text = '\ufeff[Event "A"]\r\n[Red "R"]\r\n\r\n1. h2e2 h9g7\r\n[Event "B"]\r\n[Event "B2"]\r\n1. c3c4\r\n\r\n';
  const games = splitPgnGames(text);
  assert.equal(games.length, 2);
  assert.deepEqual(games[0].tags, { Event: 'A', Red: 'R' });
  assert.equal(games[1].tags.Event, 'B2');
  const batch = parsePgnGames(text);
  assert.deepEqual(
    batch.ok.map((g) => g.uciMoves),
    [['h2e2', 'h9g7'], ['c3c4']],
  );
  assert.deepEqual(
    batch.ok.map((g) => g.title),
    ['A', 'B2'],
  );
  assert.deepEqual(parsePgnGames(''), { ok: [], invalidCount: 1 });
  assert.deepEqual(parsePgnGames('\n\n  \n'), { ok: [], invalidCount: 1 });
  assert.deepEqual(
    splitPgnGames('  [Event "x"]  \n[Site "a "quoted" b"]').map((g) => g.tags),
    [{ Event: 'x', Site: 'a "quoted" b' }],
  );
});

test('tokens: comments, variations and moves', () => {
  assert.deepEqual(tokenizePgnMoves('1.h2e2{ a }(1.c3c4;line\n)h9g7{unclosed'), [
    { kind: 'move', text: '1.h2e2' },
    { kind: 'comment', text: 'a' },
    { kind: 'open' },
    { kind: 'move', text: '1.c3c4' },
    { kind: 'comment', text: 'line' },
    { kind: 'close' },
    { kind: 'move', text: 'h9g7' },
    { kind: 'comment', text: 'unclosed' },
  ]);
});

test('building the tree', async (t) => {
  const cases: { name: string; text: string; tree: MoveTreeNode[]; opening?: string }[] = [
    {
      name: 'a variation is a sibling of the move before it',
      text: '1. h2e2 h9g7 (1... h7e7) 2. h0g2',
      tree: [n('h2e2', [n('h9g7', [n('h0g2')]), n('h7e7')])],
    },
    {
      name: 'nested variations',
      text: '1. h2e2 h9g7 (1... h7e7 2. h0g2 (2. b0c2 b9c7) h9g7) 2. h0g2',
      tree: [n('h2e2', [n('h9g7', [n('h0g2')]), n('h7e7', [n('h0g2', [n('h9g7')]), n('b0c2', [n('b9c7')])])])],
    },
    {
      name: 'a variation before any move is ignored with everything in it',
      text: '(1. c3c4 {x}) 1. h2e2',
      tree: [n('h2e2')],
    },
    {
      name: 'comments: opening, after a move, two joined, dropped before a variation move',
      text: '{opening} 1. h2e2 {one} {two} (1. c3c4) h9g7 ( {dropped} 1... h7e7 {kept})',
      tree: [n('h2e2', [n('h9g7'), n('h7e7', [], 'kept')], 'one\ntwo'), n('c3c4')],
      opening: 'opening',
    },
    {
      name: 'an illegal move ends its line, variations after it included',
      text: '1. h2e2 h9g7 2. h2h9 (2. c3c4) b9c7',
      tree: [n('h2e2', [n('h9g7')])],
    },
    {
      name: 'an unmatched closing parenthesis is ignored',
      text: '1. h2e2 ) h9g7',
      tree: [n('h2e2', [n('h9g7')])],
    },
    {
      name: 'an unmatched opening parenthesis leaves the rest in its variation',
      text: '1. h2e2 h9g7 ( 1... h7e7 2. h0g2',
      tree: [n('h2e2', [n('h9g7'), n('h7e7', [n('h0g2')])])],
    },
    {
      name: 'Chinese moves with full-width digits give the same tree as ICCS',
      text: '1. 炮二平五 马８进７',
      tree: [n('h2e2', [n('h9g7')])],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const g = one(`[Event "E"]\n${c.text}`);
      assert.deepEqual(g.moveTree, c.tree);
      assert.equal(g.gameInfo?.openingComment, c.opening);
    });
  }
});

test('start positions, validity and titles', async (t) => {
  const cases: { name: string; text: string; fen?: string; invalid?: boolean; title?: string }[] = [
    { name: 'ICCS moves from the start', text: '1. h2e2 h9g7', fen: START },
    {
      name: 'a FEN with black to move',
      text: '[FEN "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1"]\n1... h7e7',
      fen: START.replace(' w ', ' b '),
    },
    {
      name: 'a FEN with r for red',
      text: '[FEN "4k4/9/9/9/9/9/9/9/9/3K5 r"]',
      fen: '4k4/9/9/9/9/9/9/9/9/3K5 w - - 0 1',
    },
    {
      name: 'a FEN without side: black in check moves',
      text: '[FEN "4k4/9/9/9/9/9/9/9/4R4/3K5"]',
      fen: '4k4/9/9/9/9/9/9/9/4R4/3K5 b - - 0 1',
    },
    {
      name: 'a FEN tag and no moves is a position',
      text: '[FEN "4k4/9/9/9/9/9/9/9/9/3K5 w"]',
      fen: '4k4/9/9/9/9/9/9/9/9/3K5 w - - 0 1',
    },
    { name: 'tags but no FEN and no moves', text: '[Event "E"]\n', invalid: true },
    { name: 'a king missing', text: '[FEN "9/9/9/9/9/9/9/9/9/3K5 w"]', invalid: true },
    { name: 'two red kings', text: '[FEN "4k4/9/9/9/9/9/9/9/9/3KK4 w"]', invalid: true },
    { name: 'kings facing each other', text: '[FEN "4k4/9/9/9/9/9/9/9/9/4K4 w"]', invalid: true },
    {
      name: 'the side not to move already in check',
      text: '[FEN "4k4/9/9/9/9/9/9/9/4R4/3K5 w"]\n1. e1e9',
      invalid: true,
    },
    { name: 'a FEN that cannot be read', text: '[FEN "4k4/9/9"]', invalid: true },
    { name: 'question marks for players give no title', text: '[Red "?"]\n[Black "?"]\n1. h2e2', title: undefined },
    {
      name: 'Red wins over White for the title',
      text: '[Red "A"]\n[White "B"]\n[Black "C"]\n1. h2e2',
      title: 'A \u2013 C',
    },
    { name: 'White stands in for a missing Red', text: '[White "B"]\n[Black "C"]\n1. h2e2', title: 'B \u2013 C' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const batch = parsePgnGames(c.text);
      if (c.invalid) {
        assert.deepEqual(batch, { ok: [], invalidCount: 1 });
        return;
      }
      assert.equal(batch.invalidCount, 0);
      const g = batch.ok[0];
      if (c.fen) assert.equal(g.fen, c.fen);
      if ('title' in c) assert.equal(g.title, c.title);
    });
  }
});

test('game information from tags', () => {
  const g = one(
    '[Event " Cup "]\n[Site "-"]\n[Date "1999.12.09"]\n[Round "3"]\n[Red "A"]\n[Black "B"]\n[Result "1-0"]\n{start}\n1. h2e2',
  );
  assert.deepEqual(g.gameInfo, {
    event: 'Cup',
    date: '1999.12.09',
    round: '3',
    red: 'A',
    black: 'B',
    result: '1-0',
    openingComment: 'start',
  });
  assert.equal(g.title, 'Cup');
  // Tag names are matched exactly.
  assert.equal(one('[event "x"]\n1. h2e2').title, undefined);
});

test('hostile move texts end in a truncated game', () => {
  const deep = '1. h2e2 '.concat('( 1. h2e2 '.repeat(10_000), ')'.repeat(10_000), ' h9g7');
  const g = one(deep);
  assert.deepEqual(g.uciMoves, ['h2e2', 'h9g7']);
  assert.equal(g.truncated, true);
  assert.ok(countTreeMoves(g.moveTree) <= MAX_PGN_VARIATION_DEPTH + 2);

  const opens = one('1. h2e2 h9g7 ' + '('.repeat(10_000));
  assert.deepEqual(opens.uciMoves, ['h2e2', 'h9g7']);

  const chatty = one(`1. h2e2 {${'x'.repeat(100_000)}} {more}`);
  assert.equal(chatty.moveTree[0].comment?.length, MAX_COMMENT_LENGTH);
  assert.equal(chatty.truncated, true);

  const long = Array.from({ length: 5_000 }, (_, i) => ['h0g2', 'h9g7', 'g2h0', 'g7h9'][i % 4]).join(' ');
  const lg = one(long);
  assert.equal(lg.uciMoves.length, MAX_TREE_DEPTH);
  assert.equal(lg.truncated, true);
});

test('a file just over its move budget keeps the games read until the budget, the last one truncated', () => {
  // The library reader's test runs at the real bound; a small budget here keeps the text short.
  const budget = 10_000;
  assert.ok(budget < MAX_FILE_MOVES);
  const plies = MAX_TREE_DEPTH - 1;
  const dance = ['h0g2', 'h9g7', 'g2h0', 'g7h9'];
  const game = `[Event "Dance"]\n${Array.from({ length: plies }, (_, i) => dance[i % 4]).join(' ')}\n`;
  const whole = Math.floor(budget / plies);
  const batch = parsePgnGames(game.repeat(whole + 2), fileMoveBudget(budget));
  assert.equal(batch.truncated, true);
  assert.equal(batch.invalidCount, 0);
  assert.equal(batch.ok.length, whole + 1, 'the game that reached the bound is kept; the one after it is not read');
  assert.equal(
    batch.ok.slice(0, whole).every((g) => g.truncated === undefined && g.uciMoves.length === plies),
    true,
  );
  const last = batch.ok[whole];
  assert.equal(last.truncated, true);
  assert.deepEqual(
    last.uciMoves,
    Array.from({ length: budget - whole * plies }, (_, i) => dance[i % 4]),
  );
  assert.equal(
    batch.ok.reduce((n, g) => n + countTreeMoves(g.moveTree), 0),
    budget,
  );
});
