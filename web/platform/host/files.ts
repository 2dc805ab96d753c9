// Files the user picks: the shell's file-open dialog. Outside the shell it
// answers null, as a cancelled dialog does.
import { shellApi } from './shell';

export type FileDialogOptions = {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: { name: string; extensions: string[] }[];
};

/** The shell's file-open dialog: the chosen path (or paths when multiple), or null when cancelled or outside the shell. */
export async function shellOpenFileDialog(options: FileDialogOptions): Promise<string | string[] | null> {
  const open = shellApi()?.dialog?.open;
  if (!open) return null;
  const chosen = await open(options);
  return typeof chosen === 'string' || Array.isArray(chosen) ? chosen : null;
}
