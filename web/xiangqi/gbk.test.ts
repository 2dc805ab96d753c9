import test from 'node:test';
import assert from 'node:assert/strict';
import { decodeGbk, decodeGbkByTable, decodeTextFile, gbkPointer, GBK_BMP } from './gbk';

/** Runs fn with the platform's TextDecoder replaced (or removed). */
function withDecoder<T>(replacement: unknown, fn: () => T): T {
  const g = globalThis as { TextDecoder?: unknown };
  const saved = g.TextDecoder;
  g.TextDecoder = replacement;
  try {
    return fn();
  } finally {
    g.TextDecoder = saved;
  }
}

class ThrowingDecoder {
  constructor(label: string) {
    if (label === 'gb18030') throw new RangeError('unsupported');
  }
}

const CASES: { name: string; bytes: number[]; text: string }[] = [
  { name: 'a two-byte character', bytes: [0xb0, 0xa1], text: '\u554a' },
  { name: 'trailing zero bytes dropped', bytes: [0x41, 0x00, 0x00], text: 'A' },
  { name: 'nothing but zeros', bytes: [0, 0, 0], text: '' },
  { name: 'empty', bytes: [], text: '' },
  {
    name: 'CRLF and lone CR become LF, then trimmed',
    bytes: [0x20, 0x61, 0x0d, 0x0a, 0x62, 0x0d, 0x63, 0x0d, 0x0a],
    text: 'a\nb\nc',
  },
  { name: 'Chinese notation', bytes: [0xc5, 0xda, 0xb6, 0xfe, 0xc6, 0xbd, 0xce, 0xe5], text: '炮二平五' },
  { name: 'full-width digits', bytes: [0xc2, 0xed, 0xa3, 0xb8, 0xbd, 0xf8, 0xa3, 0xb7], text: '马８进７' },
];

test('decodeGbk: the platform decoder and the table give the same text', async (t) => {
  const paths: [string, unknown][] = [
    ['platform decoder', (globalThis as { TextDecoder?: unknown }).TextDecoder],
    ['no TextDecoder at all', undefined],
    ['a TextDecoder without GB18030', ThrowingDecoder],
  ];
  for (const [label, decoder] of paths) {
    await t.test(label, () => {
      for (const c of CASES)
        assert.equal(
          withDecoder(decoder, () => decodeGbk(new Uint8Array(c.bytes))),
          c.text,
          c.name,
        );
    });
  }
});

test('the generated table matches the platform decoder for every two-byte code', () => {
  assert.equal(GBK_BMP.length, 23_940);
  const platform = new TextDecoder('gb18030');
  const mismatches: string[] = [];
  for (let lead = 0x81; lead <= 0xfe; lead++)
    for (let trail = 0x40; trail <= 0xfe; trail++) {
      if (trail === 0x7f) continue;
      const pair = new Uint8Array([lead, trail]);
      if (decodeGbkByTable(pair) !== platform.decode(pair))
        mismatches.push(`${lead.toString(16)}${trail.toString(16)}`);
    }
  assert.deepEqual(mismatches.slice(0, 5), []);
});

test('table decoding of malformed bytes', () => {
  const cases: [number[], string][] = [
    [[0x41, 0xb0], 'A'], // a lead byte at the very end has no character
    [[0xb0, 0x7f, 0x42], '\ufffdB'], // trail 0x7F is no code: U+FFFD for the pair
    [[0x80, 0x41], '\ufffd'], // 0x80 is no lead byte
    [[0xff, 0xa1, 0x43], '\ufffdC'],
    [[0x81, 0x30, 0x81, 0x30], '\ufffd\ufffd'], // four-byte codes are not in the table
  ];
  for (const [bytes, text] of cases) assert.equal(decodeGbkByTable(new Uint8Array(bytes)), text, bytes.join(','));
  assert.equal(gbkPointer(0x81, 0x40), 0);
  assert.equal(gbkPointer(0x81, 0x80), 63);
  assert.equal(gbkPointer(0xfe, 0xfe), 23_939);
  assert.equal(gbkPointer(0x81, 0x7f), -1);
});

test('decodeTextFile: byte-order marks, UTF-8, else GBK', () => {
  const utf8 = new TextEncoder().encode('炮二平五');
  const cases: [string, number[], string][] = [
    ['UTF-8 without mark', [...utf8], '炮二平五'],
    ['UTF-8 with mark', [0xef, 0xbb, 0xbf, ...utf8], '炮二平五'],
    ['UTF-16LE with mark', [0xff, 0xfe, 0xae, 0x70, 0x8c, 0x4e], '炮二'],
    ['GBK', [0xc5, 0xda, 0xb6, 0xfe], '炮二'],
    ['ASCII', [0x68, 0x32, 0x65, 0x32], 'h2e2'],
  ];
  for (const [name, bytes, text] of cases) assert.equal(decodeTextFile(new Uint8Array(bytes)), text, name);
  assert.equal(
    withDecoder(undefined, () => decodeTextFile(new Uint8Array([0xc5, 0xda]))),
    '炮',
  );
});
