// Restoring the reader's stored maps of key → time: anything of another shape
// is dropped entry by entry, never the whole map.
export function numberMap(value: unknown): Record<string, number> {
  const out: Record<string, number> = {};
  if (!value || typeof value !== 'object' || Array.isArray(value)) return out;
  for (const [key, time] of Object.entries(value as Record<string, unknown>)) {
    if (typeof time === 'number' && Number.isFinite(time)) out[key] = time;
  }
  return out;
}
