// One import of the add-book screen: pick, read every file, make one book.
import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isQuotaExceededError } from '../platform/storage/persistedStore';
import { MAX_IMPORT_ROWS, draftItemsFromImportRows, type ImportOutcome } from './userBookImport';
import { chooseFiles, pickImportFiles, pickImportFolder } from './userBookPicker';
import type { UserBook } from './userBooks';
import { useUserBooksStore } from './userBooksStore';

/** The notice for an import that made no book, or none when there is nothing to say (a cancel). */
export function importFailureNotice(
  outcome: Exclude<ImportOutcome, { ok: true }>,
  t: (key: string, options?: Record<string, unknown>) => string,
): string | null {
  switch (outcome.reason) {
    case 'cancelled':
      return null;
    case 'empty':
      return t('boardSetup.errors.fen_folder_empty');
    case 'too_many':
      return t('userBook.tooManyGames', { max: MAX_IMPORT_ROWS.toLocaleString('en') });
    case 'none_valid':
      return outcome.tooLarge ? t('userBook.fileTooLarge') : t('boardSetup.errors.fen_none_valid');
    default:
      return t('boardSetup.errors.fen_file_read');
  }
}

export function useBookImport() {
  const { t } = useTranslation();
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const run = useCallback(
    async (pick: () => Promise<ImportOutcome>): Promise<UserBook | undefined> => {
      setBusy(true);
      setNotice(null);
      try {
        const outcome = await pick();
        if (!outcome.ok) {
          setNotice(importFailureNotice(outcome, t));
          return undefined;
        }
        const drafts = draftItemsFromImportRows(outcome.rows);
        const title = drafts.defaultTitle?.trim() || t('userBook.untitled');
        let book: UserBook | undefined;
        try {
          book = await useUserBooksStore.getState().createBook({ title, drafts: drafts.items, now: Date.now() });
        } catch (e) {
          if (!isQuotaExceededError(e)) throw e;
          setNotice(t('boardSetup.errors.fen_storage_quota'));
          return undefined;
        }
        if (!book) setNotice(t('boardSetup.errors.invalid_fen'));
        return book;
      } finally {
        setBusy(false);
      }
    },
    [t],
  );

  const pickFiles = useCallback(() => run(() => pickImportFiles(chooseFiles, t('boardSetup.fenImportFile'))), [run, t]);
  const pickFolder = useCallback(
    () => run(() => pickImportFolder(chooseFiles, t('boardSetup.fenImportFolder'))),
    [run, t],
  );
  return { notice, busy, pickFiles, pickFolder };
}
