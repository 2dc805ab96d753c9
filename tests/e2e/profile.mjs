// A user profile for the end-to-end runs: a temporary HOME past the language
// choice and the introduction, with the engine's network file already in
// place (full size, so nothing is downloaded).
import {
  closeSync,
  existsSync,
  ftruncateSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readFileSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** The byte size of the engine's network file. */
export const NNUE_SIZE = 53212941;

/** Makes the profile in the given interface language (English unless told); returns its HOME and its key-value folder. */
export function seedProfile(prefix, { locale = 'en' } = {}) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const data = join(home, '.local', 'share', 'app.corvessa.desktop');
  mkdirSync(join(data, 'kv'), { recursive: true });
  mkdirSync(join(data, 'pikafish'), { recursive: true });
  writeFileSync(
    join(data, 'kv', 'locale-preference.json'),
    JSON.stringify({ state: { preference: locale, hasChosenLocale: true, hasSeenAppIntro: true }, version: 2 }),
  );
  const fd = openSync(join(data, 'pikafish', 'pikafish.nnue'), 'w');
  ftruncateSync(fd, NNUE_SIZE);
  closeSync(fd);
  return { home, kv: join(data, 'kv') };
}

/** The stored record of a key in a profile's key-value folder, or null. */
export function readKv(kv, key) {
  const file = join(kv, `${key}.json`);
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
}

/** Waits until the stored state of a key passes `ok`, and gives it. */
export async function waitKv(kv, key, ok, what) {
  const end = Date.now() + 15000;
  for (;;) {
    const value = readKv(kv, key);
    if (value && ok(value.state ?? {})) return value.state;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(value)?.slice(0, 400)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** The stored state of a page store in the profile's key-value folder, or null when not written yet. */
export function readKvState(kv, key) {
  return readKv(kv, key)?.state ?? null;
}
