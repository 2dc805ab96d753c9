// One import of the add-book screen: pick, read every file, make one book.
import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isQuotaExceededError } from '../platform/storage/persistedStore';
import {
  MAX_IMPORT_ROWS,
  draftItemsFromImportRows,
  maxImportFileBytes,
  type ImportOutcome,
  type ImportProblem,
} from './userBookImport';
import { chooseFiles, pickImportFiles, pickImportFolder, type PickReading } from './userBookPicker';
import type { UserBook } from './userBooks';
import { useUserBooksStore } from './userBooksStore';

function problemNotice(
  problem: ImportProblem | undefined,
  t: (key: string, options?: Record<string, unknown>) => string,
): string | null {
  if (!problem) return null;
  const name = problem.name;
  switch (problem.kind) {
    case 'too_large':
      return t('userBook.importFileTooLarge', { name, limit: Math.round(maxImportFileBytes(name) / (1024 * 1024)) });
    case 'empty':
      return t('userBook.importFileEmpty', { name });
    case 'not_recognized':
      return t('userBook.importNotRecognized', { name });
    case 'no_games':
      return t('userBook.importNoGames', { name });
    default:
      return t('boardSetup.errors.fen_none_valid');
  }
}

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
      return (
        problemNotice(outcome.problem, t) ??
        (outcome.tooLarge ? t('userBook.fileTooLarge') : t('boardSetup.errors.fen_none_valid'))
      );
    default:
      return t('boardSetup.errors.fen_file_read');
  }
}

/** How far the reading of a large file has come. */
export type ImportProgress = { name: string; percent: number };

/**
 * A macrotask's pause: the page draws and answers input before the reading
 * goes on. A posted message, not a timer: timers set from within timers wait
 * at least 4 ms, a quarter of a reading slice.
 */
function pauseForPage(): Promise<void> {
  if (typeof MessageChannel === 'undefined') return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

export function useBookImport() {
  const { t } = useTranslation();
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<ImportProgress | null>(null);

  const run = useCallback(
    async (pick: (reading: PickReading) => Promise<ImportOutcome>): Promise<UserBook | undefined> => {
      setBusy(true);
      setNotice(null);
      setProgress(null);
      let file = '';
      const reading: PickReading = {
        onFile: (name) => {
          file = name;
          setProgress(null);
        },
        onProgress: (share) => setProgress({ name: file, percent: Math.floor(share * 100) }),
        pause: pauseForPage,
      };
      try {
        const outcome = await pick(reading);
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
        setProgress(null);
      }
    },
    [t],
  );

  const pickFiles = useCallback(
    () => run((reading) => pickImportFiles(chooseFiles, t('boardSetup.fenImportFile'), reading)),
    [run, t],
  );
  const pickFolder = useCallback(
    () => run((reading) => pickImportFolder(chooseFiles, t('boardSetup.fenImportFolder'), reading)),
    [run, t],
  );
  return { notice, busy, progress, pickFiles, pickFolder };
}
