// Narration clips are named after their text: the first 16 lower-case
// hexadecimal digits of the SHA-256 of the trimmed text's UTF-8 bytes. The
// content tool names the clips it publishes with this same function.

export const COMMENT_TTS_HASH_LEN = 16;

export async function commentTtsHash(text: string): Promise<string> {
  const bytes = new TextEncoder().encode(text.trim());
  const digest = new Uint8Array(await globalThis.crypto.subtle.digest('SHA-256', bytes));
  let hex = '';
  for (const b of digest) hex += b.toString(16).padStart(2, '0');
  return hex.slice(0, COMMENT_TTS_HASH_LEN);
}
