// Persisted store "xqipu-last-visit": the last opening, each opening's last
// session and each session's last game, so the opening lists reopen there.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';

export type XqipuVisits = {
  lastOpeningSlug: string | null;
  lastSessionByOpening: Record<string, number>;
  lastBySession: Record<string, { itemId: number }>;
};

type State = RestoredFlag &
  XqipuVisits & {
    setLastOpening: (slug: string) => void;
    setLastSession: (slug: string, session: number) => void;
    setLastVisit: (slug: string, session: number, itemId: number) => void;
  };

export function xqipuSessionVisitKey(slug: string, session: number): string {
  return `${slug}:${session}`;
}

const isNumber = (x: unknown): x is number => typeof x === 'number' && Number.isFinite(x);

/** Stored visits read back entry by entry; anything of another shape is dropped. */
export function restoredXqipuVisits(value: unknown): XqipuVisits {
  const v = (value && typeof value === 'object' ? value : {}) as Record<string, unknown>;
  const sessions: Record<string, number> = {};
  for (const [slug, n] of Object.entries((v.lastSessionByOpening ?? {}) as Record<string, unknown>))
    if (isNumber(n)) sessions[slug] = n;
  const games: Record<string, { itemId: number }> = {};
  for (const [key, g] of Object.entries((v.lastBySession ?? {}) as Record<string, unknown>)) {
    const itemId = (g as { itemId?: unknown } | null)?.itemId;
    if (isNumber(itemId)) games[key] = { itemId };
  }
  return {
    lastOpeningSlug: typeof v.lastOpeningSlug === 'string' ? v.lastOpeningSlug : null,
    lastSessionByOpening: sessions,
    lastBySession: games,
  };
}

export const useXqipuVisitStore = persistedStore<State>(
  {
    name: 'xqipu-last-visit',
    partialize: (s) => ({
      lastOpeningSlug: s.lastOpeningSlug,
      lastSessionByOpening: s.lastSessionByOpening,
      lastBySession: s.lastBySession,
    }),
    merge: (persisted, current) => ({ ...current, ...restoredXqipuVisits(persisted) }),
  },
  (set) => ({
    _hasHydrated: false,
    lastOpeningSlug: null,
    lastSessionByOpening: {},
    lastBySession: {},
    setLastOpening: (slug) => set({ lastOpeningSlug: slug }),
    setLastSession: (slug, session) =>
      set((s) => ({ lastOpeningSlug: slug, lastSessionByOpening: { ...s.lastSessionByOpening, [slug]: session } })),
    setLastVisit: (slug, session, itemId) =>
      set((s) => ({
        lastOpeningSlug: slug,
        lastSessionByOpening: { ...s.lastSessionByOpening, [slug]: session },
        lastBySession: { ...s.lastBySession, [xqipuSessionVisitKey(slug, session)]: { itemId } },
      })),
  }),
);
