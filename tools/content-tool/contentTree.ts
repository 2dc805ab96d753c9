// Publishes plaintext content into the content origin's layout:
//
//   <src>/data/<path>.json    -> <out>/data/<path>.enc   (must parse as JSON)
//   <src>/data/<path>.plain   -> <out>/data/<path>.enc   (enciphered as it stands)
//   <src>/tts/narration.json  -> <out>/tts/<clip path>    (one entry per clip)
//
// Every file gets its own fresh random nonce. A narration entry is
//   {"bookKey": "...", "locale": "vi", "itemId": 5, "text": "...", "wav": "clips/a.wav"}
// for a book comment, or without bookKey and itemId for an interface phrase;
// the clip is named after the hash of its text, as the page names it. "wav"
// is relative to the narration file; "speak" instead gives the words to say,
// synthesised here with espeak-ng's voice of the entry's locale and laid out
// by sox as 16-bit mono WAV (both are deterministic, so the same words give
// the same clip); with neither a short silent clip is made.
//
// Comment files ("comments.<locale>.json") of several sources for the same
// book are merged, a later source winning per text, so test fixtures can add
// their comments beside the library's own.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { commentTtsPath, uiTtsPath } from '../../web/content/dataPaths';
import { dataKeyFromHex, encryptEnvelope } from '../../web/content/envelope';
import { commentTtsHash } from '../../web/reader/narration';

export type NarrationEntry = {
  bookKey?: string;
  locale: string;
  itemId?: number;
  text: string;
  wav?: string;
  speak?: string;
};

/** Speech of `words` in `locale` as 16-bit mono WAV at 22,050 Hz, with a short pause around it. */
export function synthesiseSpeech(words: string, locale: string): Uint8Array {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'speech-'));
  try {
    const raw = path.join(dir, 'raw.wav');
    const out = path.join(dir, 'out.wav');
    execFileSync('espeak-ng', ['-v', locale, '-s', '150', '-w', raw, '--', words], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    // -D: no dither, so the clip is the same on every run.
    execFileSync('sox', ['-D', raw, '-r', '22050', '-b', '16', '-c', '1', out, 'norm', '-1', 'pad', '0.05', '0.15'], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    return new Uint8Array(fs.readFileSync(out));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const COMMENT_FILE = /(^|\/)comments\.[^/]+\.json$/;
export type PublishedFile = { kind: 'data' | 'tts'; path: string; bytes: number; source: string };

function walk(dir: string): string[] {
  if (!fs.existsSync(dir)) return [];
  const out: string[] = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...walk(p));
    else if (entry.isFile()) out.push(p);
  }
  return out.sort();
}

function writeFileMade(file: string, bytes: Uint8Array): void {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  // A fresh file, never written through a link another path shares.
  fs.rmSync(file, { force: true });
  fs.writeFileSync(file, bytes);
}

/** A mono 16-bit PCM WAV of `ms` milliseconds of silence. */
export function silentWav(ms = 200, rate = 16000): Uint8Array {
  const samples = Math.round((rate * ms) / 1000);
  const data = samples * 2;
  const b = Buffer.alloc(44 + data);
  b.write('RIFF', 0, 'ascii');
  b.writeUInt32LE(36 + data, 4);
  b.write('WAVE', 8, 'ascii');
  b.write('fmt ', 12, 'ascii');
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36, 'ascii');
  b.writeUInt32LE(data, 40);
  return new Uint8Array(b);
}

/** Where a narration entry's clip goes under the narration base. */
export async function narrationClipPath(entry: NarrationEntry): Promise<string> {
  const hash = await commentTtsHash(entry.text);
  if (entry.bookKey !== undefined) {
    if (!Number.isInteger(entry.itemId)) throw new Error(`narration entry of ${entry.bookKey} has no itemId`);
    return commentTtsPath(entry.bookKey, entry.locale, entry.itemId!, hash);
  }
  return uiTtsPath(entry.locale, hash);
}

/**
 * Enciphers the data files and lays out the narration clips of every source
 * folder into `out` (its "data" and "tts" folders are replaced). Later
 * sources win over earlier ones for the same path.
 */
export async function publishContent(options: {
  sources: string[];
  out: string;
  keyHex: string;
}): Promise<PublishedFile[]> {
  const key = dataKeyFromHex(options.keyHex);
  const staging = fs.mkdtempSync(path.join(path.dirname(path.resolve(options.out)), '.content-'));
  const published = new Map<string, PublishedFile>();
  const comments = new Map<string, Record<string, unknown>>();
  const spoken = new Map<string, { wav: Uint8Array; file: string }>();
  try {
    for (const src of options.sources) {
      const dataRoot = path.join(src, 'data');
      for (const file of walk(dataRoot)) {
        const rel = path.relative(dataRoot, file).split(path.sep).join('/');
        let plain: Buffer;
        let target: string;
        if (rel.endsWith('.json')) {
          plain = fs.readFileSync(file);
          let parsed: unknown;
          try {
            parsed = JSON.parse(plain.toString('utf8'));
          } catch (e) {
            throw new Error(`${file} is not JSON: ${(e as Error).message}`);
          }
          target = rel.slice(0, -'.json'.length) + '.enc';
          if (COMMENT_FILE.test(rel) && parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
            const merged = { ...(comments.get(target) ?? {}), ...(parsed as Record<string, unknown>) };
            comments.set(target, merged);
            plain = Buffer.from(`${JSON.stringify(merged, null, 1)}\n`);
          }
        } else if (rel.endsWith('.plain')) {
          plain = fs.readFileSync(file);
          target = rel.slice(0, -'.plain'.length) + '.enc';
        } else {
          continue;
        }
        const sealed = encryptEnvelope(new Uint8Array(plain), key);
        writeFileMade(path.join(staging, 'data', target), sealed);
        published.set(`data/${target}`, { kind: 'data', path: target, bytes: sealed.length, source: file });
      }
      const manifest = path.join(src, 'tts', 'narration.json');
      if (fs.existsSync(manifest)) {
        const entries = JSON.parse(fs.readFileSync(manifest, 'utf8')) as NarrationEntry[];
        for (const entry of entries) {
          const clipPath = await narrationClipPath(entry);
          const file = path.join(staging, 'tts', clipPath);
          let wav: Uint8Array;
          if (entry.wav) {
            wav = new Uint8Array(fs.readFileSync(path.resolve(path.dirname(manifest), entry.wav)));
            writeFileMade(file, wav);
          } else {
            // The same words are spoken under many items (the comments are
            // formulaic): one file per distinct clip, the others are links to it.
            const key = entry.speak ? `${entry.locale}\n${entry.speak}` : '';
            const made = spoken.get(key);
            if (made && made.file !== file) {
              wav = made.wav;
              fs.mkdirSync(path.dirname(file), { recursive: true });
              fs.rmSync(file, { force: true });
              fs.linkSync(made.file, file);
            } else {
              wav = made?.wav ?? (entry.speak ? synthesiseSpeech(entry.speak, entry.locale) : silentWav());
              writeFileMade(file, wav);
              spoken.set(key, { wav, file });
            }
          }
          published.set(`tts/${clipPath}`, { kind: 'tts', path: clipPath, bytes: wav.length, source: manifest });
        }
      }
    }
    fs.mkdirSync(options.out, { recursive: true });
    for (const sub of ['data', 'tts']) {
      const target = path.join(options.out, sub);
      const old = path.join(staging, `${sub}.old`);
      if (fs.existsSync(target)) fs.renameSync(target, old);
      const made = path.join(staging, sub);
      if (fs.existsSync(made)) fs.renameSync(made, target);
    }
  } finally {
    fs.rmSync(staging, { recursive: true, force: true });
  }
  return [...published.values()];
}
