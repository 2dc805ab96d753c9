// The written form of a content key: 64 hexadecimal digits. Apart from the
// cipher so that reading the configured key does not load the cipher.
const HEX_KEY = /^[0-9a-fA-F]{64}$/;

/** True for exactly 64 hexadecimal digits, in either case. */
export function isDataKeyHex(text: unknown): text is string {
  return typeof text === 'string' && HEX_KEY.test(text);
}

/** The 32 key bytes of 64 hexadecimal digits, first pair first. */
export function dataKeyFromHex(hex: string): Uint8Array {
  if (!isDataKeyHex(hex)) throw new Error('A data key is 64 hexadecimal digits');
  const lower = hex.toLowerCase();
  const key = new Uint8Array(32);
  for (let i = 0; i < 32; i++) key[i] = parseInt(lower.slice(2 * i, 2 * i + 2), 16);
  return key;
}
