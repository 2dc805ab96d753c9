// The rows of an imported game's information card on the review screen.
import { cleanInfoText, formatPlayers, type GameInfo } from '../xiangqi/importTree';

const RESULT_KEYS: Record<string, string> = {
  '1-0': 'gameReview.resultRed',
  '0-1': 'gameReview.resultBlack',
  '1/2-1/2': 'gameReview.resultDraw',
};

/** The card's rows, label key and shown value, in their fixed order. */
export function gameInfoRows(
  info: GameInfo | null | undefined,
  t: (key: string) => string,
): { labelKey: string; value: string }[] {
  if (!info) return [];
  const result = cleanInfoText(info.result);
  const rows: [string, string | undefined][] = [
    ['gameReview.players', formatPlayers(info)],
    ['gameReview.date', cleanInfoText(info.date)],
    ['gameReview.event', cleanInfoText(info.event)],
    ['gameReview.site', cleanInfoText(info.site)],
    ['gameReview.round', cleanInfoText(info.round)],
    ['gameReview.result', result && RESULT_KEYS[result] ? t(RESULT_KEYS[result]) : result],
  ];
  return rows.filter((r): r is [string, string] => !!r[1]).map(([labelKey, value]) => ({ labelKey, value }));
}
