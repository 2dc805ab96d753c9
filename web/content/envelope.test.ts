import test from 'node:test';
import assert from 'node:assert/strict';

import {
  DATA_CIPHER_MAGIC,
  PAYLOAD_BAD_MAGIC,
  PAYLOAD_TOO_SHORT,
  dataKeyFromHex,
  decryptEnvelope,
  encryptEnvelope,
  plaintextToText,
} from './envelope';
import { dataKeyHexFrom } from './dataKey';

const KEY_HEX = '000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f';
const KEY = dataKeyFromHex(KEY_HEX);
const utf8 = (s: string) => new TextEncoder().encode(s);

test('envelopes open only whole, with the right magic, tag and key', () => {
  const sealed = encryptEnvelope(utf8('{"id":1}'), KEY);
  const flipped = (at: number) => {
    const b = sealed.slice();
    b[at < 0 ? b.length + at : at]! ^= 1;
    return b;
  };
  const cases: [string, Uint8Array, Uint8Array, RegExp | string][] = [
    ['31 bytes', sealed.slice(0, 31), KEY, PAYLOAD_TOO_SHORT],
    ['nothing', new Uint8Array(0), KEY, PAYLOAD_TOO_SHORT],
    ['bad magic', flipped(0), KEY, PAYLOAD_BAD_MAGIC],
    ['flipped tag', flipped(-1), KEY, /invalid tag/],
    ['flipped nonce', flipped(4), KEY, /invalid tag/],
    ['flipped ciphertext', flipped(16), KEY, /invalid tag/],
    ['another key', sealed, dataKeyFromHex('ff'.repeat(32)), /invalid tag/],
  ];
  for (const [what, bytes, key, error] of cases) {
    assert.throws(() => decryptEnvelope(bytes, key), typeof error === 'string' ? { message: error } : error, what);
  }
  assert.equal(plaintextToText(decryptEnvelope(sealed, KEY)), '{"id":1}');
});

test('the smallest envelope holds an empty plaintext, which is then no JSON', () => {
  const sealed = encryptEnvelope(new Uint8Array(0), KEY);
  assert.equal(sealed.length, 32);
  assert.deepEqual([...sealed.slice(0, 4)], [...DATA_CIPHER_MAGIC]);
  const text = plaintextToText(decryptEnvelope(sealed, KEY));
  assert.equal(text, '');
  assert.throws(() => JSON.parse(text), SyntaxError);
});

test('plaintext text drops a leading byte-order mark and replaces malformed bytes', () => {
  const bom = new Uint8Array([0xef, 0xbb, 0xbf, ...utf8('{"a":"é"}')]);
  assert.deepEqual(JSON.parse(plaintextToText(decryptEnvelope(encryptEnvelope(bom, KEY), KEY))), { a: 'é' });
  assert.equal(plaintextToText(new Uint8Array([0x61, 0xff, 0x62])), 'a\uFFFDb');
});

test('every envelope gets its own nonce', () => {
  const nonces = new Set<string>();
  for (let i = 0; i < 200; i++)
    nonces.add(Buffer.from(encryptEnvelope(utf8('same'), KEY).slice(4, 16)).toString('hex'));
  assert.equal(nonces.size, 200);
});

test('the configured key is used only when it is 64 hexadecimal digits', () => {
  const fallback = 'ab'.repeat(32);
  const cases: [unknown, string][] = [
    [KEY_HEX, KEY_HEX],
    [KEY_HEX.toUpperCase(), KEY_HEX],
    [KEY_HEX.slice(0, 63), fallback],
    [`${KEY_HEX.slice(0, 63)}g`, fallback],
    [`${KEY_HEX}0`, fallback],
    [` ${KEY_HEX.slice(1)}`, fallback],
    [undefined, fallback],
    [42, fallback],
  ];
  for (const [configured, used] of cases) assert.equal(dataKeyHexFrom(configured, fallback), used, String(configured));
  assert.deepEqual([...dataKeyFromHex(KEY_HEX).slice(0, 3)], [0, 1, 2]);
});
