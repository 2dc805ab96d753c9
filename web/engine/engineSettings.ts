// The user's engine options. null means "automatic": the value is chosen
// from the machine (threads, hash) or from the play level (depth).

export interface EngineSettings {
  threads: number | null;
  hashMb: number | null;
  multiPv: number | null;
  depth: number | null;
}

/** Lines searched at once when the user leaves the number automatic. */
export const HINT_MULTIPV = 2;
export const ENGINE_MULTIPV_MAX = 5;
export const ENGINE_DEPTH_MIN = 1;
export const ENGINE_DEPTH_MAX = 30;

export const DEFAULT_ENGINE_SETTINGS: EngineSettings = Object.freeze({
  threads: null,
  hashMb: null,
  multiPv: null,
  depth: null,
}) as EngineSettings;

const RANGES: Readonly<Record<keyof EngineSettings, readonly [number, number]>> = {
  threads: [1, 1024],
  hashMb: [1, 65536],
  multiPv: [1, ENGINE_MULTIPV_MAX],
  depth: [ENGINE_DEPTH_MIN, ENGINE_DEPTH_MAX],
};

function inRange(value: unknown, [min, max]: readonly [number, number]): number | null {
  return typeof value === 'number' && Number.isInteger(value) && value >= min && value <= max ? value : null;
}

/** Whatever was stored, a valid settings value: bad fields become automatic. */
export function normalizeEngineSettings(value: unknown): EngineSettings {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return { ...DEFAULT_ENGINE_SETTINGS };
  const v = value as Record<string, unknown>;
  return {
    threads: inRange(v.threads, RANGES.threads),
    hashMb: inRange(v.hashMb, RANGES.hashMb),
    multiPv: inRange(v.multiPv, RANGES.multiPv),
    depth: inRange(v.depth, RANGES.depth),
  };
}

export function hasCustomEngineSettings(s: EngineSettings): boolean {
  return s.threads !== null || s.hashMb !== null || s.multiPv !== null || s.depth !== null;
}
