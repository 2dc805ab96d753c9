// Makes sure the engine's network file is on disk, downloading it through
// the host with progress. One request at a time, however many callers: the
// host writes the download to a single temporary file.

import { DATA_GATEWAY_ORIGIN } from '../platform/endpoints';
import { HostCommand, HostEvent } from '../platform/host/commands';
import { downloadFraction, downloadWithProgress } from '../platform/host/download';
import { errorText, isDesktopShell, loadHostBridge, type HostBridge } from '../platform/host/hostBridge';

export const PIKAFISH_NNUE_FILENAME = 'pikafish.nnue';
export const PIKAFISH_DESKTOP_NNUE_DOWNLOAD_URL = `${DATA_GATEWAY_ORIGIN}/pikafish/desktop/${PIKAFISH_NNUE_FILENAME}`;
export const PIKAFISH_DESKTOP_NNUE_SIZE = 53212941;

export type NnuePhase = 'idle' | 'checking' | 'downloading' | 'ready' | 'error';

export interface NnueStatus {
  phase: NnuePhase;
  progress?: { bytesWritten: number; fraction: number | null };
  path?: string;
  message?: string;
}

export interface NnueProgress {
  bytesWritten: number;
  total: number;
}

export const NNUE_NOT_ON_DESKTOP = 'Pikafish NNUE download is only supported on the desktop and mobile builds.';

export interface NnueEnsurerDeps {
  isDesktop: () => boolean;
  loadBridge: () => Promise<HostBridge>;
  url: string;
  expectedSize: number;
}

export interface NnueEnsurer {
  ensure(): Promise<string>;
  prefetch(): void;
  getStatus(): NnueStatus;
  subscribe(listener: (status: NnueStatus) => void): () => void;
}

export function progressFraction(p: NnueProgress): number | null {
  return downloadFraction(p.bytesWritten, p.total);
}

export function createNnueEnsurer(deps: NnueEnsurerDeps): NnueEnsurer {
  let status: NnueStatus = { phase: 'idle' };
  const listeners = new Set<(s: NnueStatus) => void>();
  let inFlight: Promise<string> | null = null;

  function setStatus(next: NnueStatus) {
    status = next;
    for (const l of [...listeners]) l(status);
  }

  async function run(): Promise<string> {
    setStatus({ phase: 'checking' });
    setStatus({ phase: 'downloading', progress: { bytesWritten: 0, fraction: null } });
    try {
      const bridge = await deps.loadBridge();
      const path = (await downloadWithProgress(
        bridge,
        HostCommand.engineEnsureNetwork,
        { url: deps.url, expectedSize: deps.expectedSize },
        HostEvent.engineNetworkProgress,
        (p) => setStatus({ phase: 'downloading', progress: { bytesWritten: p.bytesWritten, fraction: p.fraction } }),
      )) as string;
      setStatus({ phase: 'ready', path });
      return path;
    } catch (error) {
      setStatus({ phase: 'error', message: errorText(error) });
      throw error;
    }
  }

  return {
    ensure() {
      if (!deps.isDesktop()) return Promise.reject(new Error(NNUE_NOT_ON_DESKTOP));
      if (!inFlight) {
        inFlight = run().finally(() => {
          inFlight = null;
        });
      }
      return inFlight;
    },
    prefetch() {
      if (!deps.isDesktop()) return;
      this.ensure().catch(() => {});
    },
    getStatus: () => status,
    subscribe(listener) {
      listeners.add(listener);
      listener(status);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

const nnue = createNnueEnsurer({
  isDesktop: isDesktopShell,
  loadBridge: loadHostBridge,
  url: PIKAFISH_DESKTOP_NNUE_DOWNLOAD_URL,
  expectedSize: PIKAFISH_DESKTOP_NNUE_SIZE,
});

export const ensurePikafishNnue = (): Promise<string> => nnue.ensure();
export const prefetchPikafishNnue = (): void => nnue.prefetch();
export const getPikafishNnueStatus = (): NnueStatus => nnue.getStatus();
export const subscribePikafishNnueStatus = (listener: (s: NnueStatus) => void): (() => void) =>
  nnue.subscribe(listener);
