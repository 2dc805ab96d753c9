// The web view's file chooser for personal-book imports: several files, or
// one folder with everything below it, read into rows one file after another.
import {
  groupPathFromWebRelativePath,
  rowsFromImportFiles,
  sortFolderFiles,
  MAX_IMPORT_ROWS,
  type ImportFile,
  type ImportOutcome,
  type ImportReadOptions,
} from './userBookImport';

/** What the screen hears while files are read: which file, and how far into a large one. */
export type PickReading = ImportReadOptions & { onFile?: (name: string) => void };

/** The types offered to the chooser: game files have no registered type of their own. */
export const IMPORT_FILE_TYPES = ['text/plain', 'text/*', 'application/octet-stream', '*/*'];

/**
 * How long after the window gets its focus back a choice may still arrive.
 * The web engine announces a dismissed chooser with no event of its own, so a
 * chooser that gave nothing by then counts as cancelled; without this the
 * import would stay busy for ever after a cancel.
 */
export const CHOOSER_SETTLE_MS = 2_000;

type ChooserOptions = { directory: boolean };

/** Opens the chooser; resolves with the chosen files, none when it was dismissed. */
export function chooseFiles({ directory }: ChooserOptions): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.accept = IMPORT_FILE_TYPES.join(',');
    input.style.display = 'none';
    if (directory) {
      input.setAttribute('webkitdirectory', '');
      input.setAttribute('directory', '');
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    let done = false;
    const finish = (files: File[]) => {
      if (done) return;
      done = true;
      if (timer) clearTimeout(timer);
      window.removeEventListener('focus', onFocus);
      input.remove();
      resolve(files);
    };
    const onFocus = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => finish([]), CHOOSER_SETTLE_MS);
    };
    input.addEventListener('change', () => finish(Array.from(input.files ?? [])));
    input.addEventListener('cancel', () => finish([]));
    window.addEventListener('focus', onFocus);
    document.body.appendChild(input);
    input.click();
  });
}

const fileBytes = (file: File) => () => file.arrayBuffer().then((b) => new Uint8Array(b));

const isCancel = (e: unknown) => /cancel/i.test(e instanceof Error ? e.message : String(e));

export async function pickImportFiles(choose = chooseFiles, reading: PickReading = {}): Promise<ImportOutcome> {
  try {
    const files = await choose({ directory: false });
    if (files.length === 0) return { ok: false, reason: 'cancelled' };
    const picked: ImportFile[] = files.map((f) => ({ name: f.name, size: f.size, readBytes: fileBytes(f) }));
    return await rowsFromImportFiles(picked, 'read', MAX_IMPORT_ROWS, reading);
  } catch (e) {
    return { ok: false, reason: isCancel(e) ? 'cancelled' : 'read' };
  }
}

export async function pickImportFolder(choose = chooseFiles, reading: PickReading = {}): Promise<ImportOutcome> {
  try {
    const files = await choose({ directory: true });
    if (files.length === 0) return { ok: false, reason: 'cancelled' };
    const listed = files.map((f) => ({
      name: f.name,
      relativePath: f.webkitRelativePath || f.name,
      size: f.size,
      readBytes: fileBytes(f),
    }));
    const sorted = sortFolderFiles(listed);
    if (sorted.length === 0) return { ok: false, reason: 'empty' };
    const picked: ImportFile[] = sorted.map((f) => {
      const groupPath = groupPathFromWebRelativePath(f.relativePath);
      return { name: f.name, size: f.size, readBytes: f.readBytes, ...(groupPath.length > 0 ? { groupPath } : {}) };
    });
    return await rowsFromImportFiles(picked, 'empty', MAX_IMPORT_ROWS, reading);
  } catch (e) {
    return { ok: false, reason: isCancel(e) ? 'cancelled' : 'read' };
  }
}
