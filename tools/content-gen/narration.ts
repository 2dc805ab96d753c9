// The narration list: each comment of a narrated book's items that has a
// Vietnamese translation, named (as the page names it) by its source text and
// spoken in Vietnamese, and the interface phrase spoken when automatic play
// goes back to the previous branch.
import fs from 'node:fs';
import path from 'node:path';

import { supportsCommentTts } from '../../web/content/libraryCatalog';
import { localizedProse } from '../../web/content/commentOverlays';
import { bookDataDir } from '../../web/content/dataPaths';
import { AUTO_PLAY_RETURN_TTS_TEXT } from '../../web/reader/narration';
import { BOOK_KEYS } from '../../web/content/bookRegistry';
import { ROOTS, listItemFiles, proseTexts, readJson } from './store';

export interface NarrationLine {
  bookKey?: string;
  locale: 'vi';
  itemId?: number;
  text: string;
  speak: string;
}

export function narrationEntries(root = ROOTS.content): NarrationLine[] {
  const out: NarrationLine[] = [{ locale: 'vi', text: AUTO_PLAY_RETURN_TTS_TEXT, speak: AUTO_PLAY_RETURN_TTS_TEXT }];
  for (const bookKey of BOOK_KEYS.filter(supportsCommentTts)) {
    const dir = path.join(root, 'data', bookDataDir(bookKey));
    const overlay = readJson<Record<string, string>>(path.join(dir, 'comments.vi.json'), {});
    for (const file of listItemFiles(dir)) {
      const item = JSON.parse(fs.readFileSync(file, 'utf8')) as { id: number };
      for (const text of [...proseTexts(item)].sort()) {
        const speak = localizedProse('vi', text, overlay);
        if (speak) out.push({ bookKey, locale: 'vi', itemId: item.id, text, speak });
      }
    }
  }
  return out;
}
