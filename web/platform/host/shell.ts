// The desktop shell's page functions: the application's version and opening
// an address in the user's browser (the file dialog is in files.ts). Outside
// the shell every function here reports "not available" and callers fall back.

export type ShellApi = {
  app?: { getVersion?: () => Promise<string> };
  opener?: { openUrl?: (url: string) => Promise<void> };
  dialog?: { open?: (options: unknown) => Promise<unknown> };
};

export function shellApi(): ShellApi | null {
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
