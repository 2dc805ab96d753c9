// A book's accent key: its library entry's, else its series'.
import type { LibraryAccentKey } from './libraryAccent';
import { getLibraryEntry } from './libraryCatalog';
import { QTB_SERIES_KEY, seriesKeyOf } from './bookRegistry';

export function bookAccentKey(bookKey: string): LibraryAccentKey {
  const entry = getLibraryEntry(bookKey) ?? (bookKey === QTB_SERIES_KEY ? getLibraryEntry('series:qtb') : undefined);
  if (entry) return entry.accentKey;
  const series = seriesKeyOf(bookKey);
  return series === 'vkr' ? 'vkr' : series === 'qtb' ? 'qtb' : 'sha';
}
