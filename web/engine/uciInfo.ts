// The multipv index of an engine "info" line; the rules core's parser leaves
// it to the callers that need it.

export type { UciInfo } from '../xiangqi/uci';
export { parseUciInfoLine } from '../xiangqi/uci';

/** The number after the "multipv" token, 1 when the line has none. */
export function multipvIndexOf(line: string): number {
  const tokens = line.trim().split(/\s+/);
  const i = tokens.indexOf('multipv');
  if (i < 0 || i + 1 >= tokens.length) return 1;
  const n = Number(tokens[i + 1]);
  return Number.isInteger(n) && n > 0 ? n : 1;
}
