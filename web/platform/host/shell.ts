// The desktop shell's page functions: the application's version, opening an
// address in the user's browser and the file-open dialog. Outside the shell
// every function here reports "not available" and callers fall back.

type ShellApi = {
  app?: { getVersion?: () => Promise<string> };
  opener?: { openUrl?: (url: string) => Promise<void> };
  dialog?: { open?: (options: FileDialogOptions) => Promise<unknown> };
};

function shellApi(): ShellApi | null {
  if (typeof window === 'undefined') return null;
  const api = (window as unknown as { __CORVESSA__?: ShellApi }).__CORVESSA__;
  return api && typeof api === 'object' ? api : null;
}

/** The host's configured version, or null outside the shell or on any failure. */
export async function shellAppVersion(): Promise<string | null> {
  try {
    const v = await shellApi()?.app?.getVersion?.();
    return typeof v === 'string' ? v : null;
  } catch {
    return null;
  }
}

/** True when the shell's opener took the address; the address travels as one argument, never through a command line. */
export async function shellOpenUrl(url: string): Promise<boolean> {
  const open = shellApi()?.opener?.openUrl;
  if (!open) return false;
  await open(url);
  return true;
}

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
