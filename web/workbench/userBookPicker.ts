// The file chooser for personal-book imports: several files, or one folder
// with everything below it, read into rows one file after another.
import { BRIDGE_UNAVAILABLE, invoke } from '../platform/host/bridge';
import { HostCommand } from '../platform/host/commands';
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

/** The types offered to the web view's chooser: game files have no registered type of their own. */
export const IMPORT_FILE_TYPES = ['text/plain', 'text/*', 'application/octet-stream', '*/*'];

/** One chosen file: its name, its path from the picked folder's parent, its size and its content. */
export type PickedFile = { name: string; relativePath: string; size?: number; readBytes: () => Promise<Uint8Array> };

/** Several files or one folder; `title` names the dialog in the page's language. */
type ChooserOptions = { directory: boolean; title?: string };
/** Opens a chooser; resolves with the chosen files, none when it was closed without a choice. */
export type Chooser = (options: ChooserOptions) => Promise<PickedFile[]>;

type HostPick = { name?: unknown; relativePath?: unknown; size?: unknown };

/**
 * The host's own file dialog: it answers a cancel as plainly as a choice, so
 * the import never waits on a guess. The files are read through the host by
 * their number in the pick, one at a time as the import reaches them.
 */
export function hostChooser(call: typeof invoke = invoke): Chooser {
  return async ({ directory, title }) => {
    const picked = await call<HostPick[] | null>(HostCommand.dialogPickImportFiles, {
      mode: directory ? 'folder' : 'files',
      ...(title ? { title } : {}),
    });
    if (!Array.isArray(picked)) return [];
    return picked.map((f, index) => {
      const name = typeof f.name === 'string' ? f.name : '';
      return {
        name,
        relativePath: typeof f.relativePath === 'string' ? f.relativePath : name,
        ...(typeof f.size === 'number' ? { size: f.size } : {}),
        readBytes: async () => {
          const bytes = await call<ArrayBuffer>(HostCommand.dialogReadPickedFile, { index });
          return new Uint8Array(bytes);
        },
      };
    });
  };
}

/**
 * The web view's own chooser, for the page outside the desktop shell. The web
 * engine announces a dismissed chooser with no event of its own there, so a
 * chooser that gave nothing within `CHOOSER_SETTLE_MS` of the window's focus
 * coming back counts as cancelled.
 */
export const CHOOSER_SETTLE_MS = 2_000;

export function webChooser({ directory }: ChooserOptions): Promise<PickedFile[]> {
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
      resolve(
        files.map((f) => ({
          name: f.name,
          relativePath: f.webkitRelativePath || f.name,
          size: f.size,
          readBytes: () => f.arrayBuffer().then((b) => new Uint8Array(b)),
        })),
      );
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

/** The host's dialog in the desktop shell, the web view's chooser elsewhere. */
export const chooseFiles: Chooser = (options) => {
  const host = hostChooser();
  return host(options).catch((e: unknown) => {
    if (e === BRIDGE_UNAVAILABLE) return webChooser(options);
    throw e;
  });
};

const isCancel = (e: unknown) => /cancel/i.test(e instanceof Error ? e.message : String(e));

export async function pickImportFiles(
  choose = chooseFiles,
  title?: string,
  reading: PickReading = {},
): Promise<ImportOutcome> {
  try {
    const files = await choose({ directory: false, title });
    if (files.length === 0) return { ok: false, reason: 'cancelled' };
    const picked: ImportFile[] = files.map((f) => ({ name: f.name, size: f.size, readBytes: f.readBytes }));
    return await rowsFromImportFiles(picked, 'read', MAX_IMPORT_ROWS, reading);
  } catch (e) {
    return { ok: false, reason: isCancel(e) ? 'cancelled' : 'read' };
  }
}

export async function pickImportFolder(
  choose = chooseFiles,
  title?: string,
  reading: PickReading = {},
): Promise<ImportOutcome> {
  try {
    const files = await choose({ directory: true, title });
    if (files.length === 0) return { ok: false, reason: 'cancelled' };
    const sorted = sortFolderFiles(files);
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
