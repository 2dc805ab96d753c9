// GBK (GB18030) text as XQF files and Chinese PGN files store it.
//
// The platform's own GB18030 decoder is preferred; web views without one (or
// with one that throws) fall back to the generated two-byte table, which was
// taken from such a decoder and so gives the same characters for every
// two-byte code.
import { GBK_BMP } from './gbkTable';

export { GBK_BMP };

const TRAILS_PER_LEAD = 190;

let cachedCtor: unknown = null;
let cachedDecoder: TextDecoder | null = null;

/** The platform decoder, rebuilt when the global TextDecoder changes (tests swap it). */
function platformDecoder(): TextDecoder | null {
  const Ctor = (globalThis as { TextDecoder?: typeof TextDecoder }).TextDecoder;
  if (typeof Ctor !== 'function') return null;
  if (Ctor !== cachedCtor) {
    cachedCtor = Ctor;
    try {
      cachedDecoder = new Ctor('gb18030');
    } catch {
      cachedDecoder = null;
    }
  }
  return cachedDecoder;
}

/** Pointer of a two-byte code in the table, or -1 when the pair is not a GBK code. */
export function gbkPointer(lead: number, trail: number): number {
  if (lead < 0x81 || lead > 0xfe) return -1;
  if (trail >= 0x40 && trail <= 0x7e) return (lead - 0x81) * TRAILS_PER_LEAD + (trail - 0x40);
  if (trail >= 0x80 && trail <= 0xfe) return (lead - 0x81) * TRAILS_PER_LEAD + (trail - 0x41);
  return -1;
}

/** Table decoding of bytes (no trailing-NUL or line-end clean-up). */
export function decodeGbkByTable(bytes: Uint8Array): string {
  const parts: string[] = [];
  let run = '';
  for (let i = 0; i < bytes.length; ) {
    const b = bytes[i];
    if (b < 0x80) {
      run += String.fromCharCode(b);
      i += 1;
      continue;
    }
    if (i + 1 >= bytes.length) break; // a lead byte at the very end has no character
    const p = gbkPointer(b, bytes[i + 1]);
    run += p >= 0 && p < GBK_BMP.length ? GBK_BMP[p] : '\ufffd';
    i += 2;
    if (run.length >= 4096) {
      parts.push(run);
      run = '';
    }
  }
  parts.push(run);
  return parts.join('');
}

/** GBK bytes as they stand: the platform's decoder where there is one, else the table. */
function decodeRaw(bytes: Uint8Array): string {
  const decoder = platformDecoder();
  if (decoder) {
    try {
      return decoder.decode(bytes);
    } catch {
      // fall through to the table
    }
  }
  return decodeGbkByTable(bytes);
}

/** Decodes GBK text: trailing zero bytes dropped, line ends turned into LF, trimmed. */
export function decodeGbk(bytes: Uint8Array): string {
  let end = bytes.length;
  while (end > 0 && bytes[end - 1] === 0) end--;
  if (end === 0) return '';
  const text = decodeRaw(end === bytes.length ? bytes : bytes.subarray(0, end));
  return text
    .replace(/\u0000+$/, '')
    .replace(/\r\n?/g, '\n')
    .trim();
}

/**
 * UTF-16 written without its byte-order mark (some Windows tools save so):
 * the text of game files is mostly ASCII, so every other byte is zero, and on
 * the same side throughout. GBK and UTF-8 text never hold zero bytes.
 */
function unmarkedUtf16(bytes: Uint8Array): 'utf-16le' | 'utf-16be' | null {
  const n = Math.min(bytes.length, 4096) & ~1;
  if (n < 4) return null;
  let evenZeros = 0;
  let oddZeros = 0;
  for (let i = 0; i < n; i += 2) {
    if (bytes[i] === 0) evenZeros++;
    if (bytes[i + 1] === 0) oddZeros++;
  }
  const pairs = n / 2;
  if (oddZeros >= pairs * 0.4 && evenZeros === 0) return 'utf-16le';
  if (evenZeros >= pairs * 0.4 && oddZeros === 0) return 'utf-16be';
  return null;
}

/**
 * Text of an imported text file whose encoding is not declared: a byte-order
 * mark decides; otherwise UTF-8 when the bytes are valid UTF-8, else GBK (the
 * encoding of most Chinese PGN files).
 */
export function decodeTextFile(bytes: Uint8Array): string {
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf)
    return new TextDecoder('utf-8').decode(bytes.subarray(3));
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder('utf-16le').decode(bytes.subarray(2));
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder('utf-16be').decode(bytes.subarray(2));
  const utf16 = unmarkedUtf16(bytes);
  if (utf16) return new TextDecoder(utf16).decode(bytes);
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return decodeRaw(bytes);
  }
}
