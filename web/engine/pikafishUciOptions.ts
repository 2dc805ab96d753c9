// Threads and hash for the engine, chosen from the machine unless the user
// set them.

export interface PikafishHostInfo {
  platform: string;
  totalMemory: number | null;
  hardwareConcurrency: number | null;
}

export interface PikafishUciOptions {
  threads: number;
  hashMb: number;
}

export function pikafishHostInfo(): PikafishHostInfo {
  const nav = (globalThis as { navigator?: { hardwareConcurrency?: unknown } }).navigator;
  const cores = nav?.hardwareConcurrency;
  return {
    platform: 'web',
    totalMemory: null,
    hardwareConcurrency: typeof cores === 'number' ? cores : null,
  };
}

function knownCores(host: PikafishHostInfo): number | null {
  const n = host.hardwareConcurrency;
  if (n === null || n === undefined || !Number.isFinite(n)) return null;
  const t = Math.trunc(n);
  return t > 0 ? t : null;
}

/** Automatic values: half the logical processors (1 to 8) and 128 MB. */
export function pikafishUciOptions(host: PikafishHostInfo): PikafishUciOptions {
  const cores = knownCores(host);
  if (cores === null) return { threads: 2, hashMb: 128 };
  return { threads: Math.max(1, Math.min(8, Math.floor(cores / 2))), hashMb: 128 };
}

export function resolvePikafishUciOptions(
  host: PikafishHostInfo,
  stored: { threads: number | null; hashMb: number | null },
): PikafishUciOptions {
  const auto = pikafishUciOptions(host);
  return { threads: stored.threads ?? auto.threads, hashMb: stored.hashMb ?? auto.hashMb };
}

export function pikafishThreadChoices(host: PikafishHostInfo): number[] {
  const n = knownCores(host) ?? 8;
  return Array.from({ length: n }, (_, i) => i + 1);
}

export function pikafishHashChoices(_host: PikafishHostInfo): number[] {
  return [16, 32, 64, 128, 256, 512, 1024];
}

export function pikafishUciOptionCommands(options: PikafishUciOptions): string[] {
  return [`setoption name Threads value ${options.threads}`, `setoption name Hash value ${options.hashMb}`];
}
