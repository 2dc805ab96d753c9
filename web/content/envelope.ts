// The envelope every enciphered content file travels in:
//   "VKR1" | nonce (12 bytes) | ciphertext | tag (16 bytes)
// AES-256-GCM with a 128-bit tag and no associated data; the plaintext is
// UTF-8 JSON. Pure: the page deciphers with it and the content tool enciphers
// with it, so both sides share one definition of the format.
import { gcm } from '@noble/ciphers/aes.js';
import { randomBytes } from '@noble/ciphers/utils.js';

export { dataKeyFromHex, isDataKeyHex } from './dataKeyHex';

export const DATA_CIPHER_MAGIC = new Uint8Array([0x56, 0x4b, 0x52, 0x31]); // "VKR1"
export const DATA_CIPHER_NONCE_LEN = 12;
export const DATA_CIPHER_TAG_LEN = 16;
/** Magic, nonce and tag around an empty plaintext. */
export const DATA_ENVELOPE_MIN_LEN = DATA_CIPHER_MAGIC.length + DATA_CIPHER_NONCE_LEN + DATA_CIPHER_TAG_LEN;

export const PAYLOAD_TOO_SHORT = 'Encrypted payload too short';
export const PAYLOAD_BAD_MAGIC = 'Invalid encrypted payload magic';

function hasMagic(bytes: Uint8Array): boolean {
  return DATA_CIPHER_MAGIC.every((b, i) => bytes[i] === b);
}

/**
 * The plaintext of an envelope. Fails with the two texts above for a body
 * too short or without the magic, and with the cipher's own error when the
 * tag does not verify (wrong key, or a changed byte anywhere).
 */
export function decryptEnvelope(bytes: Uint8Array, key: Uint8Array): Uint8Array {
  if (bytes.length < DATA_ENVELOPE_MIN_LEN) throw new Error(PAYLOAD_TOO_SHORT);
  if (!hasMagic(bytes)) throw new Error(PAYLOAD_BAD_MAGIC);
  const start = DATA_CIPHER_MAGIC.length;
  const nonce = bytes.slice(start, start + DATA_CIPHER_NONCE_LEN);
  // Ciphertext followed by its tag, as the cipher takes them.
  const sealed = bytes.subarray(start + DATA_CIPHER_NONCE_LEN);
  return gcm(key, nonce).decrypt(sealed);
}

/**
 * A new envelope for `plaintext`. Each call draws a fresh random nonce: a
 * nonce used twice under one key gives away both plaintexts, so callers
 * never pass one in.
 */
export function encryptEnvelope(plaintext: Uint8Array, key: Uint8Array): Uint8Array {
  const nonce = randomBytes(DATA_CIPHER_NONCE_LEN);
  const sealed = gcm(key, nonce).encrypt(plaintext);
  const out = new Uint8Array(DATA_CIPHER_MAGIC.length + nonce.length + sealed.length);
  out.set(DATA_CIPHER_MAGIC, 0);
  out.set(nonce, DATA_CIPHER_MAGIC.length);
  out.set(sealed, DATA_CIPHER_MAGIC.length + nonce.length);
  return out;
}

/** UTF-8 text of a plaintext: malformed sequences become U+FFFD, a leading byte-order mark is dropped. */
export function plaintextToText(plaintext: Uint8Array): string {
  return new TextDecoder('utf-8', { fatal: false, ignoreBOM: false }).decode(plaintext);
}
