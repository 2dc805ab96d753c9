// Download-with-progress through the host: the host command fetches a file to
// disk and sends progress events while it runs. The engine's network and the
// recognition models both come this way.
import type { HostCommandName, HostEventName } from './commands';
import type { HostBridge, Unlisten } from './hostBridge';

export interface DownloadProgress {
  bytesWritten: number;
  /** The expected size, 0 when the host does not know it. */
  total: number;
  /** 0..0.99, or null without a size: never 100 % before the host answers after the last byte. */
  fraction: number | null;
  /** The file being written, when the command fetches several. */
  file?: string;
}

export function downloadFraction(bytesWritten: number, total: number): number | null {
  return total > 0 ? Math.min(bytesWritten / total, 0.99) : null;
}

/**
 * Runs `command` and passes each of its `progressEvent` payloads to
 * `onProgress` until it answers; resolves with the command's answer.
 */
export async function downloadWithProgress(
  bridge: HostBridge,
  command: HostCommandName,
  args: Record<string, unknown>,
  progressEvent: HostEventName,
  onProgress: (progress: DownloadProgress) => void,
): Promise<unknown> {
  let unlisten: Unlisten | null = null;
  try {
    // Listen first: events sent before a listener exists are lost.
    unlisten = await bridge.listen(progressEvent, (e) => {
      const p = e.payload as { bytesWritten?: unknown; total?: unknown; file?: unknown } | null;
      if (!p || typeof p.bytesWritten !== 'number') return;
      const total = typeof p.total === 'number' ? p.total : 0;
      onProgress({
        bytesWritten: p.bytesWritten,
        total,
        fraction: downloadFraction(p.bytesWritten, total),
        ...(typeof p.file === 'string' ? { file: p.file } : {}),
      });
    });
    return await bridge.invoke(command, args);
  } finally {
    if (unlisten) unlisten();
  }
}
