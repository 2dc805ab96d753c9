// The key of the content envelopes. It is one build setting (CORVESSA_DATA_KEY,
// 64 hexadecimal digits) that reaches the page twice: as the application
// configuration's extra `dataEncryptionKey` (app.config.js) and as the default
// key below. Both must equal the key the content tool enciphered with.
import { dataKeyFromHex, isDataKeyHex } from './dataKeyHex';

/** Inlined at export time; lower-case. */
export const defaultDataKeyHex: string = (process.env.EXPO_PUBLIC_DATA_KEY ?? '').trim().toLowerCase();

type ConfigReader = () => unknown;

function readAppConfigKey(): unknown {
  // Loaded on first use so that pure-logic tests never pull in the native config module.
  try {
    const Constants = require('expo-constants').default as { expoConfig?: { extra?: Record<string, unknown> } };
    return Constants.expoConfig?.extra?.dataEncryptionKey;
  } catch {
    return undefined;
  }
}

let configReader: ConfigReader = readAppConfigKey;

/** Replaces where the configured key is read from (tests); null restores the app configuration. */
export function setDataKeyConfigReader(reader: ConfigReader | null): void {
  configReader = reader ?? readAppConfigKey;
}

/** The configured key when it is 64 hexadecimal digits (either case), otherwise the default. */
export function dataKeyHexFrom(configured: unknown, fallbackHex: string): string {
  return isDataKeyHex(configured) ? configured.toLowerCase() : fallbackHex;
}

/** The 32 key bytes, worked out again at every call. */
export function getDataEncryptionKey(): Uint8Array {
  return dataKeyFromHex(dataKeyHexFrom(configReader(), defaultDataKeyHex));
}
