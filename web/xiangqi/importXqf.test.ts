import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { isXqfFileName, parseXqfPosition, xqfKeys } from './importXqf';
import { MAX_TREE_DEPTH, countTreeMoves } from './importTree';
import { writeXqf, type WNode, type XqfSpec } from '../../tests/unit/importFileWriters';

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR';
const KEYS = { h3: 0xa5, h8: 0x3c, h9: 0x91, h10: 0x0f, h11: 0xe2, h12: 0x57, h13: 0x6b, h14: 0xd4, h15: 0x19 };
const real = (name: string) =>
  new Uint8Array(readFileSync(join(__dirname, '..', '..', 'tests', 'fixtures', 'real-files', 'xqf', name)));

// 1. h2e2 (1. h0g2 h9g7) h7e7 {both central cannons} 2. h0g2
const TREE: WNode[] = [
  { uci: 'h2e2', children: [{ uci: 'h7e7', comment: 'both central cannons', children: [{ uci: 'h0g2' }] }] },
  { uci: 'h0g2', children: [{ uci: 'h9g7' }] },
];

test('file names', () => {
  for (const [name, ok] of [
    ['a.xqf', true],
    [' B.XQF ', true],
    ['a.xqf.bak', false],
    ['xqf', false],
  ] as const)
    assert.equal(isXqfFileName(name), ok, name);
});

test('every version reads the same tree, comments included', async (t) => {
  for (const version of [10, 11, 12, 13, 16, 18]) {
    await t.test(`version ${version}`, () => {
      const g = parseXqfPosition(
        writeXqf({
          version,
          keyBytes: KEYS,
          tree: TREE,
          rootComment: 'opening words',
          title: 'T',
          red: 'R',
          black: 'B',
          result: 4,
        }),
      );
      assert.equal(g.version, version);
      assert.equal(g.fen, `${START} w - - 0 1`);
      assert.deepEqual(g.uciMoves, ['h2e2', 'h7e7', 'h0g2']);
      assert.equal(countTreeMoves(g.moveTree), 5);
      assert.equal(g.moveTree[1].uci, 'h0g2');
      assert.equal(g.moveTree[0].children[0].comment, 'both central cannons');
      assert.equal(g.title, 'T');
      assert.deepEqual(g.gameInfo, { red: 'R', black: 'B', result: '1/2-1/2', openingComment: 'opening words' });
      assert.equal(g.truncated, undefined);
    });
  }
});

test('keys of encrypted files', () => {
  const h = new Uint8Array(48);
  Object.assign(h, { 3: 0xff, 8: 1, 9: 2, 10: 3, 11: 4, 12: 0, 13: 1, 14: 1, 15: 1 });
  const k = xqfKeys(h);
  // g(1) = 54 + 221 = 275: slot = 275·1 mod 256 = 19, from = 275·19 mod 256 = 105, to = 275·105 mod 256 = 203.
  assert.deepEqual([k.slot, k.from, k.to, k.comment], [19, 105, 203, 1 + 767]);
  // Stream bytes: the copyright text masked by F = [h12&h3 | h8, …] = [1, 3, 3, 5].
  assert.deepEqual(Array.from(k.stream.slice(0, 4)), [
    '['.charCodeAt(0) & 1,
    '('.charCodeAt(0) & 3,
    'C'.charCodeAt(0) & 3,
    ')'.charCodeAt(0) & 5,
  ]);
});

test('positions and side to move', async (t) => {
  const cases: { name: string; spec: XqfSpec; fen: string; main?: string[] }[] = [
    {
      name: 'a black first move makes black the side to move, whatever the side byte says',
      spec: { version: 18, keyBytes: KEYS, sideField: 0, tree: [{ uci: 'h7e7', children: [{ uci: 'h2e2' }] }] },
      fen: `${START} b - - 0 1`,
      main: ['h7e7', 'h2e2'],
    },
    {
      name: 'black to move in version 10',
      spec: { version: 10, tree: [{ uci: 'b9c7' }] },
      fen: `${START} b - - 0 1`,
      main: ['b9c7'],
    },
    { name: 'no moves: the side byte', spec: { version: 18, keyBytes: KEYS, sideField: 1 }, fen: `${START} b - - 0 1` },
    {
      name: 'no moves and no usable side byte: black in check moves',
      spec: { version: 10, sideField: 7, fen: '4k4/9/9/9/9/9/9/9/4R4/3K5' },
      fen: '4k4/9/9/9/9/9/9/9/4R4/3K5 b - - 0 1',
    },
    {
      name: 'decoded slot values of 90 and above are absent pieces',
      // Slot 11, a red pawn, stands between the kings.
      spec: {
        version: 18,
        keyBytes: KEYS,
        slots: [
          ...Array(4).fill(90),
          40,
          ...Array(6).fill(200),
          43,
          ...Array(4).fill(200),
          ...Array(4).fill(254),
          49,
          ...Array(11).fill(91),
        ],
      },
      fen: '4k4/9/9/9/9/9/4P4/9/9/4K4 w - - 0 1',
    },
    {
      name: 'version 10 squares 40 and 49 in slots 4 and 20 are the two kings',
      spec: {
        version: 10,
        slots: [
          ...Array(4).fill(255),
          40,
          ...Array(6).fill(255),
          43,
          ...Array(8).fill(255),
          49,
          ...Array(11).fill(255),
        ],
      },
      fen: '4k4/9/9/9/9/9/4P4/9/9/4K4 w - - 0 1',
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const g = parseXqfPosition(writeXqf(c.spec));
      assert.equal(g.fen, c.fen);
      assert.deepEqual(g.uciMoves, c.main ?? []);
    });
  }
});

test('errors of the position', () => {
  const cases: [string, Uint8Array, string][] = [
    ['47 bytes', new Uint8Array(47).fill(0x58), 'XQF: file quá ngắn'],
    ['no magic', new Uint8Array(2000), 'XQF: không phải file XQF'],
    [
      'no red king',
      writeXqf({ version: 10, slots: [...Array(20).fill(255), 49, ...Array(11).fill(255)] }),
      'XQF: thiếu Tướng',
    ],
    [
      'two pieces on a square',
      writeXqf({
        version: 10,
        slots: [...Array(4).fill(255), 40, 40, ...Array(14).fill(255), 49, ...Array(11).fill(255)],
      }),
      'XQF: hai quân cùng ô',
    ],
    // Starts the rules cannot play from, refused as every other reader refuses them, moves or not.
    [
      'kings facing',
      writeXqf({ version: 10, fen: '4k4/9/9/9/9/9/9/9/9/4K4', tree: [{ uci: 'e0d0' }] }),
      'XQF: hai Tướng đối mặt',
    ],
    [
      'red to move with black in check',
      writeXqf({ version: 10, sideField: 0, fen: '3k5/9/9/9/9/9/9/9/3R5/4K4', tree: [{ uci: 'd1d9' }] }),
      'XQF: Tướng bên không đi đang bị chiếu',
    ],
  ];
  for (const [name, bytes, message] of cases) assert.throws(() => parseXqfPosition(bytes), { message }, name);
  const big = new Uint8Array(16 * 1024 * 1024 + 1);
  big.set(writeXqf({ version: 10 }));
  assert.throws(() => parseXqfPosition(big), { message: 'XQF: file quá lớn' });
});

test('root-only files: 1028 bytes from version 11, 1032 in version 10, shorter ones have no moves', () => {
  const v18 = writeXqf({ version: 18, keyBytes: KEYS, rootComment: '' });
  assert.equal(v18.length, 1028);
  assert.deepEqual(parseXqfPosition(v18).moveTree, []);
  const v10 = writeXqf({ version: 10, rootComment: 'only words' });
  assert.equal(parseXqfPosition(v10).gameInfo?.openingComment, 'only words');
  assert.deepEqual(parseXqfPosition(writeXqf({ version: 10, noRoot: true })).moveTree, []);
  assert.deepEqual(parseXqfPosition(writeXqf({ version: 10, tree: TREE }).subarray(0, 1031)).moveTree, []);
});

test('a move that is not legal drops its subtree and keeps the siblings after it', () => {
  const g = parseXqfPosition(
    writeXqf({
      version: 16,
      keyBytes: KEYS,
      tree: [
        { uci: 'h2h8', children: [{ uci: 'h9g7' }] }, // a cannon cannot jump a screen to an empty square
        { raw: [95, 20], children: [{ uci: 'h9g7' }] }, // no square at all
        { uci: 'h2e2', children: [{ uci: 'a9a7' }, { uci: 'h9g7', comment: 'kept' }] },
      ],
    }),
  );
  assert.deepEqual(g.moveTree, [
    {
      uci: 'h2e2',
      children: [
        { uci: 'a9a7', children: [] },
        { uci: 'h9g7', children: [], comment: 'kept' },
      ],
    },
  ]);
});

test('truncated at every length: never a wrong tree, always a prefix of the whole line', async (t) => {
  for (const name of ['eleeye-SAMPLE.v18.xqf', 'walker-BadMoveTest1.v10.xqf']) {
    await t.test(name, () => {
      const whole = real(name);
      const full = parseXqfPosition(whole);
      for (let len = 0; len < whole.length; len++) {
        const cut = whole.subarray(0, len);
        if (len < 48) {
          assert.throws(() => parseXqfPosition(cut), { message: 'XQF: file quá ngắn' });
          continue;
        }
        const g = parseXqfPosition(cut);
        assert.equal(g.fen, full.fen);
        assert.deepEqual(full.uciMoves.slice(0, g.uciMoves.length), g.uciMoves, `cut at ${len}`);
        if (len > 1024 + 8) assert.equal(g.truncated, true, `cut at ${len}`);
      }
    });
  }
});

test('lengths pointing past the end keep what came before', () => {
  // Version 10: the second move's comment claims 4 GiB.
  const v10 = writeXqf({
    version: 10,
    tree: [{ uci: 'h2e2', children: [{ uci: 'h7e7', comment: 'x', children: [{ uci: 'h0g2' }] }] }],
  });
  const at = 1024 + 8 + 8 + 4; // root, first move, then the second move's length field
  v10.set([0xff, 0xff, 0xff, 0xff], at);
  const g10 = parseXqfPosition(v10);
  assert.deepEqual(g10.uciMoves, ['h2e2']);
  assert.equal(g10.truncated, true);

  // Version 18: a decrypted comment length below the comment key (negative) and one past the end.
  for (const delta of [-5000, 1_000_000]) {
    const spec: XqfSpec = {
      version: 18,
      keyBytes: KEYS,
      tree: [{ uci: 'h2e2', comment: 'c', children: [{ uci: 'h7e7' }] }],
    };
    const b = writeXqf(spec);
    const k = xqfKeys(b);
    const lenAt = 1024 + 4 + 4; // root (4) + first record (4)
    const plain = (k.comment + 1 + delta) >>> 0;
    for (let i = 0; i < 4; i++) b[lenAt + i] = (((plain >>> (8 * i)) & 255) + k.stream[(lenAt - 1024 + i) % 32]) & 255;
    const g = parseXqfPosition(b);
    assert.deepEqual(g.moveTree, [], `delta ${delta}`);
    assert.equal(g.truncated, true);
  }
});

test('a million-node chain is read to the depth bound and kept truncated', () => {
  const moves = ['h0g2', 'h9g7', 'g2h0', 'g7h9'];
  const count = 1_000_000;
  const h = writeXqf({ version: 10, tree: [] });
  const bytes = new Uint8Array(1024 + 8 + count * 8);
  bytes.set(h.subarray(0, 1024));
  bytes.set([24, 32, 0xf0, 0xff, 0, 0, 0, 0], 1024);
  for (let i = 0; i < count; i++) {
    const uci = moves[i % 4];
    const from = (uci.charCodeAt(0) - 97) * 10 + Number(uci[1]);
    const to = (uci.charCodeAt(2) - 97) * 10 + Number(uci[3]);
    bytes.set([from + 24, to + 32, i + 1 < count ? 0xf0 : 0, 0], 1024 + 8 + i * 8);
  }
  const g = parseXqfPosition(bytes);
  assert.equal(g.uciMoves.length, MAX_TREE_DEPTH);
  assert.equal(g.truncated, true);
});
