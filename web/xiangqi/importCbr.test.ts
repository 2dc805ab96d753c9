import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  CBL_FRUITLESS_RECORDS,
  decodeUtf16Le,
  isCblFileName,
  isCbrFileName,
  parseCblLibrary,
  parseCbrPosition,
  readCblLibrary,
} from './importCbr';
import { MAX_FILE_MOVES, MAX_TREE_DEPTH, countTreeMoves } from './importTree';
import { writeCbl, writeCbr, type WNode } from '../../tests/unit/importFileWriters';

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR';
const real = (path: string) =>
  new Uint8Array(readFileSync(join(__dirname, '..', '..', 'tests', 'fixtures', 'real-files', path)));

const TREE: WNode[] = [
  { uci: 'h2e2', children: [{ uci: 'h7e7', comment: 'mirror', children: [{ uci: 'h0g2' }] }, { uci: 'h9g7' }] },
  { uci: 'c3c4' },
];

test('file names', () => {
  assert.equal(isCbrFileName(' x.CBR '), true);
  assert.equal(isCblFileName('lib.cbl'), true);
  assert.equal(isCbrFileName('lib.cbl'), false);
});

test('UTF-16LE fields stop at their first zero unit', () => {
  const b = new Uint8Array([0x41, 0, 0x20, 0, 0, 0, 0x00, 0xd8, 0x42, 0]);
  assert.equal(decodeUtf16Le(b, 0, 10), 'A');
  assert.equal(decodeUtf16Le(b, 6, 4), '\ufffdB'); // a lone surrogate of stale bytes
  assert.equal(decodeUtf16Le(b, 8, 100), 'B'); // a field running past the data is cut there
});

test('a built record: tree, comments, players and title', () => {
  const g = parseCbrPosition(writeCbr({ tree: TREE, rootComment: 'open', event: 'Cup', red: 'A', black: 'B' }));
  assert.equal(g.fen, `${START} w - - 0 1`);
  assert.deepEqual(g.moveTree, [
    {
      uci: 'h2e2',
      children: [
        { uci: 'h7e7', comment: 'mirror', children: [{ uci: 'h0g2', children: [] }] },
        { uci: 'h9g7', children: [] },
      ],
    },
    { uci: 'c3c4', children: [] },
  ]);
  assert.equal(g.title, 'Cup');
  assert.deepEqual(g.gameInfo, { event: 'Cup', red: 'A', black: 'B', openingComment: 'open' });
  assert.equal(parseCbrPosition(writeCbr({ red: 'A', black: 'B' })).title, 'A \u2013 B');
  assert.equal(parseCbrPosition(writeCbr({ title: 'T', event: 'E' })).title, 'T');
});

test('side to move', async (t) => {
  const cases: [string, Parameters<typeof writeCbr>[0], string][] = [
    ['a black first move', { sideWord: 1, tree: [{ uci: 'h7e7', children: [{ uci: 'h2e2' }] }] }, `${START} b - - 0 1`],
    ['no moves, side word 2', { sideWord: 2 }, `${START} b - - 0 1`],
    ['no moves, side word 1', { sideWord: 1 }, `${START} w - - 0 1`],
  ];
  for (const [name, spec, fen] of cases)
    await t.test(name, () => assert.equal(parseCbrPosition(writeCbr(spec)).fen, fen));
});

test('root records: comment, no moves, and moves that end with the tree', () => {
  const noMoves = writeCbr({ rootNoMoves: true, rootComment: 'only' });
  assert.deepEqual(parseCbrPosition(noMoves).moveTree, []);
  assert.equal(parseCbrPosition(noMoves).gameInfo?.openingComment, 'only');
  // Bytes after the closed tree are not read as moves.
  const withTail = new Uint8Array([...writeCbr({ tree: [{ uci: 'h2e2' }] }), 1, 0, 60, 51, 0, 0, 0, 0]);
  assert.deepEqual(parseCbrPosition(withTail).uciMoves, ['h2e2']);
  // Exactly 2218 bytes with a zero root word: no moves.
  const bare = writeCbr({}).slice(0, 2218);
  bare[2214] = 0;
  assert.equal(bare.length, 2218);
  const g = parseCbrPosition(bare);
  assert.deepEqual(g.moveTree, []);
  assert.equal(g.truncated, undefined);
});

test('errors of the record', () => {
  const ok = writeCbr({});
  const noKing = writeCbr({ fen: 'rnbakabnr/9/9/9/9/9/9/9/9/9' });
  const cases: [string, Uint8Array, string][] = [
    ['2217 bytes', ok.slice(0, 2217), 'CBR: file quá ngắn'],
    ['no magic', new Uint8Array(3000), 'CBR: không phải file CBR'],
    ['a king missing', noKing, 'CBR: thiếu Tướng'],
    // Starts the rules cannot play from, refused as every other reader refuses them.
    ['two red kings', writeCbr({ fen: '4k4/9/9/9/9/9/9/9/4K4/3K5' }), 'CBR: thừa Tướng'],
    ['kings facing', writeCbr({ fen: '4k4/9/9/9/9/9/9/9/9/4K4', tree: [{ uci: 'e0d0' }] }), 'CBR: hai Tướng đối mặt'],
    [
      'red to move with black in check',
      writeCbr({ fen: '3k5/9/9/9/9/9/9/9/3R5/4K4', tree: [{ uci: 'd1d9' }] }),
      'CBR: Tướng bên không đi đang bị chiếu',
    ],
  ];
  for (const [name, bytes, message] of cases) assert.throws(() => parseCbrPosition(bytes), { message }, name);
  // Board bytes 21 at index 85 and 37 at index 4 are the two kings (a pawn stands between them).
  const kings = writeCbr({ fen: '9/9/9/9/9/9/4P4/9/9/9' });
  kings[2120 + 85] = 21;
  kings[2120 + 4] = 37;
  assert.equal(parseCbrPosition(kings).fen, '4k4/9/9/9/9/9/4P4/9/9/4K4 w - - 0 1');
});

test('bad moves drop their subtree; siblings stay', () => {
  const g = parseCbrPosition(
    writeCbr({
      tree: [
        { uci: 'e0e2', children: [{ uci: 'h9g7' }] }, // the king cannot jump
        { raw: [200, 3], children: [{ uci: 'h9g7' }] }, // no square
        { uci: 'b0c2', children: [{ uci: 'b9c7' }] },
      ],
    }),
  );
  assert.deepEqual(g.uciMoves, ['b0c2', 'b9c7']);
  assert.equal(g.moveTree.length, 1);
});

test('truncated at every length and bad comment lengths keep a prefix', () => {
  const whole = real('cbr/walker-test.cbr');
  const full = parseCbrPosition(whole);
  for (let len = 2218; len < whole.length; len++) {
    const g = parseCbrPosition(whole.subarray(0, len));
    assert.deepEqual(full.uciMoves.slice(0, g.uciMoves.length), g.uciMoves, `cut at ${len}`);
    // Cut right after the root record, the file simply has no moves.
    if (len >= 2222) assert.equal(g.truncated, true, `cut at ${len}`);
  }
  for (const len of [-1, 0x7fffffff]) {
    const b = writeCbr({
      tree: [{ uci: 'h2e2', children: [{ uci: 'h7e7', comment: 'x', children: [{ uci: 'h0g2' }] }] }],
    });
    new DataView(b.buffer).setInt32(2214 + 4 + 4 + 4, len, true);
    const g = parseCbrPosition(b);
    assert.deepEqual(g.uciMoves, ['h2e2'], `length ${len}`);
    assert.equal(g.truncated, true);
  }
});

test('a million-node chain is read to the depth bound and kept truncated', () => {
  const head = writeCbr({});
  const count = 1_000_000;
  const b = new Uint8Array(2218 + count * 4);
  b.set(head.subarray(0, 2214));
  const idx = (uci: string) => (9 - Number(uci[1])) * 9 + uci.charCodeAt(0) - 97;
  const moves = ['h0g2', 'h9g7', 'g2h0', 'g7h9'];
  for (let i = 0; i < count; i++)
    b.set([i + 1 < count ? 0 : 1, 0, idx(moves[i % 4]), idx(moves[i % 4].slice(2))], 2218 + i * 4);
  const g = parseCbrPosition(b);
  assert.equal(g.uciMoves.length, MAX_TREE_DEPTH);
  assert.equal(g.truncated, true);
});

test('libraries: by index, by scanning, headings and damaged records', async (t) => {
  const game = writeCbr({ tree: TREE, title: 'G' });
  const heading = writeCbr({ fen: '9/9/9/9/9/9/9/9/9/9', rootComment: 'Section' });
  const damaged = writeCbr({ fen: 'rnbakabnr/9/9/9/9/9/9/9/9/9' });
  const long = writeCbr({ tree: [{ uci: 'h2e2', comment: 'x'.repeat(3000) }] }); // spans two slots
  for (const index of [true, false]) {
    await t.test(index ? 'with its index' : 'without an index', () => {
      const lib = parseCblLibrary(writeCbl({ name: 'Lib', records: [heading, game, damaged, long, game], index }));
      assert.equal(lib.libName, 'Lib');
      assert.deepEqual(
        lib.ok.map((g) => g.uciMoves.length),
        [3, 1, 3],
      );
      assert.equal(lib.invalidCount, 1);
      assert.equal(lib.ok[1].moveTree[0].comment, 'x'.repeat(3000));
    });
  }
  await t.test('an index pointing past the end falls back to scanning', () => {
    const b = writeCbl({ records: [game, game] });
    new DataView(b.buffer).setInt32(66_624 + 276 + 8, 1000, true); // slot count of the second entry
    new DataView(b.buffer).setInt32(66_624 + 276 + 12, 9_000_000, true);
    assert.equal(parseCblLibrary(b).ok.length, 2);
  });
  await t.test('errors and empty libraries', () => {
    assert.throws(() => parseCblLibrary(new Uint8Array(15)), { message: 'CBL: file quá ngắn' });
    assert.throws(() => parseCblLibrary(new Uint8Array(100)), { message: 'CBL: không phải file CBL' });
    assert.deepEqual(parseCblLibrary(writeCbl({ name: 'Empty', records: [] })), {
      ok: [],
      invalidCount: 1,
      libName: 'Empty',
    });
    const cut = writeCbl({ records: [game] }).subarray(0, 64);
    assert.deepEqual(parseCblLibrary(cut), { ok: [], invalidCount: 1 });
  });
  await t.test('cut at each section boundary: whole records before the cut are read', () => {
    const b = writeCbl({ name: 'Lib', records: [game, game, game] });
    const dataStart = 66_624 + 128 * 276;
    const cuts: [number, number][] = [
      [16, 0],
      [60, 0],
      [64, 0],
      [66_624, 0],
      [dataStart, 0],
      [dataStart + 2214, 0],
      [dataStart + game.length, 1],
      [dataStart + 4096 + 100, 1],
      [dataStart + 2 * 4096 + game.length, 3],
    ];
    for (const [len, games] of cuts) {
      const lib = parseCblLibrary(b.subarray(0, len));
      assert.equal(lib.ok.length, games, `cut at ${len}`);
      assert.ok(lib.ok.every((g) => g.uciMoves.length === 3));
    }
  });
  await t.test('the real library cut anywhere never throws', () => {
    const whole = real('cbl/walker-1989-longhua-35.cbl');
    for (let len = 16; len < whole.length; len += 9973) {
      const lib = parseCblLibrary(whole.subarray(0, len));
      assert.ok(lib.ok.length <= 36);
    }
  });
});

test('a library just over the file-wide move bound keeps the games read until the bound, the last one truncated', () => {
  // Records of one line of horse moves, each as long as a line may be.
  const plies = MAX_TREE_DEPTH - 1;
  const dance = ['h0g2', 'h9g7', 'g2h0', 'g7h9'];
  let line: WNode[] = [];
  for (let i = plies - 1; i >= 0; i--) line = [{ uci: dance[i % 4], children: line }];
  const record = writeCbr({ tree: line });
  assert.equal(parseCbrPosition(record).uciMoves.length, plies);
  const whole = Math.floor(MAX_FILE_MOVES / plies);
  const lib = parseCblLibrary(writeCbl({ records: Array.from({ length: whole + 2 }, () => record) }));
  assert.equal(lib.truncated, true);
  assert.equal(lib.invalidCount, 0);
  assert.equal(lib.ok.length, whole + 1, 'the record that reached the bound is kept; the one after it is not read');
  assert.equal(
    lib.ok.slice(0, whole).every((g) => g.truncated === undefined && g.uciMoves.length === plies),
    true,
  );
  const last = lib.ok[whole];
  assert.equal(last.truncated, true);
  assert.deepEqual(
    last.uciMoves,
    Array.from({ length: MAX_FILE_MOVES - whole * plies }, (_, i) => dance[i % 4]),
  );
  assert.equal(
    lib.ok.reduce((n, g) => n + countTreeMoves(g.moveTree), 0),
    MAX_FILE_MOVES,
  );
});

test('a library of nothing but record markers is given up early, and a large library is read in slices', async (t) => {
  const marker = new TextEncoder().encode('CCBridge Record\u0000');
  const flood = (count: number, tail: Uint8Array[] = []) => {
    const head = writeCbl({ name: 'Flood', records: [] }).subarray(0, 16);
    const parts = [head, ...Array.from({ length: count }, () => marker), ...tail];
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  };
  await t.test('markers alone: stops after a bounded number of fruitless records', () => {
    const lib = parseCblLibrary(flood(200_000));
    assert.deepEqual(lib.ok, []);
    assert.equal(lib.invalidCount, CBL_FRUITLESS_RECORDS);
  });
  await t.test('a few damaged records before the games do not stop the reading', () => {
    const game = writeCbr({ tree: TREE });
    const lib = parseCblLibrary(flood(10, [game, game]));
    assert.equal(lib.ok.length, 2);
    assert.equal(lib.invalidCount, 10);
  });
  await t.test('sliced: the page gets pauses and rising progress, and the same result', async () => {
    const game = writeCbr({ tree: TREE });
    const bytes = writeCbl({ records: Array.from({ length: 600 }, () => game), index: false });
    const shares: number[] = [];
    let pauses = 0;
    const lib = await readCblLibrary(bytes, {
      pause: async () => {
        pauses++;
      },
      onProgress: (share) => shares.push(share),
      sliceMs: 0,
    });
    assert.equal(lib.ok.length, 600);
    assert.deepEqual(lib, parseCblLibrary(bytes));
    assert.ok(pauses >= 2, `paused ${pauses} times`);
    assert.equal(shares.at(-1), 1);
    assert.ok(shares.every((s, i) => i === 0 || s >= shares[i - 1]));
  });
});
