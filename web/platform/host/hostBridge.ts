// How the page's host clients reach the desktop host. The bridge module is
// loaded on first use and kept, so that page code outside the desktop shell
// never touches it. The one desktop check and the one error text live here.

import type { HostCommandName } from './commands';

export type Unlisten = () => void;

export interface HostBridge {
  invoke(cmd: HostCommandName, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: { payload: unknown }) => void): Promise<Unlisten>;
}

/** True inside the desktop shell, which injects its globals before any page script. */
export function isDesktopShell(): boolean {
  const g = globalThis as Record<string, unknown>;
  return Boolean(g.__CORVESSA_IPC__ || g.__CORVESSA__);
}

let bridgePromise: Promise<HostBridge> | null = null;

export function loadHostBridge(): Promise<HostBridge> {
  if (!bridgePromise) {
    bridgePromise = import('./bridge').then((m) => m as unknown as HostBridge);
    bridgePromise.catch(() => {
      bridgePromise = null;
    });
  }
  return bridgePromise;
}

/** An error value as readable text: its message, or the string the host rejected with. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}
