// The data key of a build: CORVESSA_DATA_KEY when set, else the committed
// development key (tools/content-tool/development-data-key.hex). The page is
// built with the same setting (scripts/build.sh), so both sides agree.
import fs from 'node:fs';
import path from 'node:path';

import { isDataKeyHex } from '../../web/content/envelope';

export const DEVELOPMENT_KEY_FILE = path.join(__dirname, 'development-data-key.hex');

export function developmentDataKeyHex(): string {
  return fs.readFileSync(DEVELOPMENT_KEY_FILE, 'utf8').trim().toLowerCase();
}

/** The key to encipher with, lower-case; fails on anything but 64 hexadecimal digits. */
export function dataKeyHexSetting(explicit?: string): string {
  const chosen = (explicit ?? process.env.CORVESSA_DATA_KEY ?? '').trim() || developmentDataKeyHex();
  if (!isDataKeyHex(chosen)) throw new Error('CORVESSA_DATA_KEY must be 64 hexadecimal digits');
  return chosen.toLowerCase();
}
