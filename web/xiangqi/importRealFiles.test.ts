// Real game files written by other programs: each must read as its row says.
// The figures were cross-checked independently: every move of every tree is
// in fairy-stockfish's legal-move list for its position
// (bench/verifyImportsWithEngine.ts), node and main-line counts match the
// samples' own descriptions, and twins below give the same lines.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { decodeTextFile } from './gbk';
import { parseCblLibrary, parseCbrPosition } from './importCbr';
import { parsePgnGames } from './importPgn';
import { countTreeMoves, type ImportedGame, type MoveTreeNode } from './importTree';
import { parseXqfPosition } from './importXqf';

const ROOT = join(__dirname, '..', '..', 'tests', 'fixtures', 'real-files');
const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';
const ODDS = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/9/1C5C1/9/RN2K2NR w - - 0 1';

function bytes(path: string): Uint8Array {
  return new Uint8Array(readFileSync(join(ROOT, path)));
}

function readOne(path: string): ImportedGame {
  if (path.endsWith('.xqf')) return parseXqfPosition(bytes(path));
  if (path.endsWith('.cbr')) return parseCbrPosition(bytes(path));
  const batch = parsePgnGames(decodeTextFile(bytes(path)));
  assert.equal(batch.invalidCount, 0, `${path}: invalid games`);
  assert.equal(batch.ok.length, 1, `${path}: game count`);
  return batch.ok[0];
}

/** The tree without its comments. */
function movesOnly(tree: MoveTreeNode[]): unknown {
  return tree.map((n) => [n.uci, movesOnly(n.children)]);
}

interface Row {
  file: string;
  version?: number;
  fen: string;
  nodes: number;
  main: number;
  first: string;
  comment: string;
}

const ROWS: Row[] = [
  {
    file: 'xqf/walker-test1.v10.xqf',
    version: 10,
    fen: START,
    nodes: 110,
    main: 110,
    first: 'c3c4 h9g7 g3g4 b7c7',
    comment: '1997年11月16日上午',
  },
  {
    file: 'xqf/walker-BadMoveTest1.v10.xqf',
    version: 10,
    fen: START,
    nodes: 43,
    main: 43,
    first: 'h2f2 b7e7 b0c2 b9c7',
    comment: '欢迎加入中国象棋网！',
  },
  {
    file: 'xqf/walker-BadMoveTest2.v12.xqf',
    version: 12,
    fen: START,
    nodes: 39,
    main: 35,
    first: 'h2e2 b9c7 h0g2 h7f7',
    comment: '这局红用14分5秒',
  },
  {
    file: 'xqf/vschess-0.v13.xqf',
    version: 13,
    fen: START,
    nodes: 106,
    main: 106,
    first: 'h2e2 h7e7 h0g2 h9g7',
    comment: '',
  },
  {
    file: 'xqf/walker-ucci_test2.v16.xqf',
    version: 16,
    fen: '4ka3/4aR3/4N1C1b/c1p1p4/9/9/2N1P1R2/5C3/r1rp5/5K3 w - - 0 1',
    nodes: 33,
    main: 7,
    first: 'f2g2 e9d9 f8f9 d9d8',
    comment: '开炮背攻胜',
  },
  {
    file: 'xqf/eleeye-XQFEXAMA.v18.xqf',
    version: 18,
    fen: START,
    nodes: 110,
    main: 110,
    first: 'c3c4 h9g7 g3g4 b7c7',
    comment: '1997年11月16日上午',
  },
  {
    file: 'xqf/eleeye-XQFEXAMB.v18.xqf',
    version: 18,
    fen: '4rk3/3P5/4bP3/9/9/9/8P/1p2p2C1/3p1p3/4K1RR1 w - - 0 1',
    nodes: 435,
    main: 87,
    first: 'h2f2 e2f2 f7f8 f9f8',
    comment: '“七星”，可有三种解释',
  },
  {
    file: 'xqf/eleeye-SAMPLE.v18.xqf',
    version: 18,
    fen: ODDS,
    nodes: 75,
    main: 75,
    first: 'b2e2 h7e7 e2e7 g9e7',
    comment: '象棋让九子原属茶余饭后的娱乐',
  },
  {
    file: 'xqf/walker-test_5_variations.v18.xqf',
    version: 18,
    fen: START,
    nodes: 24,
    main: 6,
    first: 'h2e2 h7e7 h0g2 h9g7',
    comment: '',
  },
  { file: 'xqf/walker-EmptyTest.v18.xqf', version: 18, fen: START, nodes: 0, main: 0, first: '', comment: '' },
  {
    file: 'xqf/walker-BadMoveTest3.v18.xqf',
    version: 18,
    fen: '2b6/3ka4/2Pab4/5Np2/9/6P2/9/3A5/4A4/4K4 w - - 0 1',
    nodes: 17,
    main: 9,
    first: 'c7c8 d8d9 c8c9 d9d8',
    comment: '',
  },
  { file: 'cbr/walker-test.cbr', fen: START, nodes: 102, main: 28, first: 'h2e2 h9g7 h0g2 i9h9', comment: '' },
  { file: 'cbr/walker-test2.cbr', fen: START, nodes: 2, main: 2, first: 'h2e2 h7e7', comment: '李1' },
  { file: 'cbr/cbl1989-rec14.cbr', fen: START, nodes: 121, main: 104, first: 'h2e2 h9g7 h0g2 i9h9', comment: '' },
  {
    file: 'pgn/eleeye-SAMPLE.chinese-gbk.pgn',
    fen: ODDS,
    nodes: 75,
    main: 75,
    first: 'b2e2 h7e7 e2e7 g9e7',
    comment: '象棋让九子原属茶余饭后的娱乐',
  },
  {
    file: 'pgn/walker-test2.chinese-gbk.pgn',
    fen: START,
    nodes: 102,
    main: 102,
    first: 'c0e2 b7e7 c3c4 b9c7',
    comment: '',
  },
  {
    file: 'pgn/walker-endgame_test.chinese-gbk.pgn',
    fen: '3aka3/2c1n4/4bP3/9/4N4/9/9/9/9/4K4 w - - 0 1',
    nodes: 25,
    main: 25,
    first: 'e5d7 c8d8 f7f8 e7g5',
    comment: '',
  },
  {
    file: 'pgn/wukong-single_game.wxf-fullwidth.pgn',
    fen: START,
    nodes: 95,
    main: 95,
    first: 'h2e2 h9g7 h0g2 b9c7',
    comment: '',
  },
  { file: 'pgn/wukong-game_uci.iccs.pgn', fen: START, nodes: 95, main: 95, first: 'h2e2 h9g7 h0g2 b9c7', comment: '' },
];

test('every real sample file reads as its row says', async (t) => {
  for (const row of ROWS) {
    await t.test(row.file, () => {
      const g = readOne(row.file);
      assert.equal(g.fen, row.fen);
      if (row.version !== undefined) assert.equal(g.version, row.version);
      assert.equal(countTreeMoves(g.moveTree), row.nodes, 'node count');
      assert.equal(g.uciMoves.length, row.main, 'main-line length');
      assert.equal(g.uciMoves.slice(0, 4).join(' '), row.first);
      const opening = g.gameInfo?.openingComment ?? '';
      if (row.comment)
        assert.ok(opening.startsWith(row.comment), `opening comment ${JSON.stringify(opening.slice(0, 30))}`);
      else assert.equal(opening, '');
      assert.equal(g.truncated, undefined);
    });
  }
});

test('twins give the same line: one game in XQF 10 and 18, the SAMPLE XQF and its PGN, WXF and ICCS', () => {
  const v10 = readOne('xqf/walker-test1.v10.xqf');
  const v18 = readOne('xqf/eleeye-XQFEXAMA.v18.xqf');
  assert.deepEqual(movesOnly(v10.moveTree), movesOnly(v18.moveTree));
  assert.equal(v10.gameInfo?.openingComment, v18.gameInfo?.openingComment);
  // The same comments on the same moves (one copy ends its last comment with a web address).
  assert.equal(v10.moveTree[0].comment, v18.moveTree[0].comment);

  const xqf = readOne('xqf/eleeye-SAMPLE.v18.xqf');
  const pgn = readOne('pgn/eleeye-SAMPLE.chinese-gbk.pgn');
  assert.deepEqual(pgn.uciMoves, xqf.uciMoves);
  assert.equal(pgn.fen, xqf.fen);
  assert.equal(pgn.gameInfo?.red, '许银川');
  assert.equal(xqf.gameInfo?.red, '许银川');
  assert.equal(pgn.gameInfo?.result, '1-0');

  assert.deepEqual(
    readOne('pgn/wukong-single_game.wxf-fullwidth.pgn').moveTree,
    readOne('pgn/wukong-game_uci.iccs.pgn').moveTree,
  );
});

test('game information of real files', () => {
  const cbr = readOne('cbr/cbl1989-rec14.cbr');
  assert.equal(cbr.title, '第五轮 蔡福如 先负 吴贵临');
  assert.deepEqual(cbr.gameInfo, { event: '1989年龙化杯象棋名师邀请赛', red: '蔡福如', black: '吴贵临' });
  // The title field continues with stale bytes after its terminator.
  assert.equal(readOne('cbr/walker-test.cbr').title, '黄丹青讲座004-破解新式弃马局的攻防要领');
  const xqf = readOne('xqf/walker-ucci_test2.v16.xqf');
  assert.equal(xqf.title, '第281局 前后一辙');
  const pgn = readOne('pgn/walker-endgame_test.chinese-gbk.pgn');
  assert.equal(pgn.title, 'RRR – BBB');
  assert.equal(pgn.gameInfo?.date, '2024-08-26');
});

test('the bad-move files keep their legal nodes', () => {
  // One side-line move deep in the tree is not legal: only it goes, its siblings stay.
  const g = readOne('xqf/walker-BadMoveTest3.v18.xqf');
  assert.equal(countTreeMoves(g.moveTree), 17);
  assert.equal(g.uciMoves.length, 9);
});

test('the 1989 library gives its 36 games and skips its two headings', () => {
  const lib = parseCblLibrary(bytes('cbl/walker-1989-longhua-35.cbl'));
  assert.equal(lib.libName, '1989年龙化杯象棋名师邀请赛35局');
  assert.equal(lib.ok.length, 36);
  assert.equal(lib.invalidCount, 0);
  assert.equal(lib.ok[0].title, '第一轮 徐天红 先和 徐天利');
  assert.deepEqual(lib.ok[0].uciMoves.slice(0, 2), ['c3c4', 'c9e7']);
  // Record 14 of the library is the standalone record cut from it.
  const rec14 = readOne('cbr/cbl1989-rec14.cbr');
  assert.deepEqual(lib.ok[13].moveTree, rec14.moveTree);
  assert.ok(lib.ok.every((g) => g.fen === START && g.uciMoves.length > 40 && g.truncated === undefined));
  // Read alone, a heading record is not a game.
  assert.throws(() => parseCbrPosition(bytes('cbr/cbl1989-rec21-heading.cbr')), { message: 'CBR: thiếu Tướng' });
});
