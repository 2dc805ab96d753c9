// Game information (event, players, date, ...) as the import readers and the
// personal books keep it: cleaned texts, and nothing for a blank field. Apart
// from the move tree so that screens that only show a game's information do
// not load the rules.

export interface GameInfo {
  event?: string;
  site?: string;
  date?: string;
  round?: string;
  red?: string;
  black?: string;
  result?: string;
  openingComment?: string;
}

export function cleanInfoText(text: string | null | undefined): string | undefined {
  if (typeof text !== 'string') return undefined;
  const t = text
    .replace(/\u0000/g, '')
    .replace(/\r\n?/g, '\n')
    .trim();
  if (t === '' || t === '-' || t === '?' || t === '*') return undefined;
  return detachedText(t);
}

/**
 * The same characters in a string of their own. A piece cut from a larger
 * text (a tag from a whole file, a comment from a game's move text) may be
 * kept by the engine as a view that holds the whole text alive; the texts a
 * game keeps are copied so the file can go. Short pieces are copies already.
 */
export function detachedText(text: string): string {
  return text.length < 13 ? text : (JSON.parse(JSON.stringify(text)) as string);
}

const INFO_KEYS: (keyof GameInfo)[] = ['event', 'site', 'date', 'round', 'red', 'black', 'result', 'openingComment'];

export function compactGameInfo(
  info: Partial<Record<keyof GameInfo, string | null | undefined>>,
): GameInfo | undefined {
  const out: GameInfo = {};
  let any = false;
  for (const k of INFO_KEYS) {
    const v = cleanInfoText(info[k]);
    if (v !== undefined) {
      out[k] = v;
      any = true;
    }
  }
  return any ? out : undefined;
}

export function formatPlayers(info: GameInfo | null | undefined): string | undefined {
  const red = cleanInfoText(info?.red);
  const black = cleanInfoText(info?.black);
  if (red && black) return `${red} \u2013 ${black}`;
  return red ?? black;
}

export function userBookItemSubtitle(info: GameInfo | null | undefined): string | undefined {
  const parts = [formatPlayers(info), cleanInfoText(info?.date)].filter((x): x is string => !!x);
  return parts.length > 0 ? parts.join(' · ') : undefined;
}

export function appendComment(a: string | null | undefined, b: string | null | undefined): string | undefined {
  const ca = cleanInfoText(a);
  const cb = cleanInfoText(b);
  if (ca && cb) return `${ca}\n${cb}`;
  return ca ?? cb;
}

export function titleFromParts(title?: string, event?: string, red?: string, black?: string): string | undefined {
  return (
    cleanInfoText(title) ??
    cleanInfoText(event) ??
    (cleanInfoText(red) && cleanInfoText(black) ? formatPlayers({ red, black }) : undefined)
  );
}
