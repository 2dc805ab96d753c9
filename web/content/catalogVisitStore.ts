// Persisted store "catalog-last-visit": the last item opened per catalogue and
// the most recent visit of all, so lists and the home tab reopen where the
// user left.
import { persistedStore, type RestoredFlag } from '../platform/storage/persistedStore';
/** A catalogue's last opened item. */
export type CatalogVisit = { itemBookKey: string; itemId: number };

export type RecentVisit = CatalogVisit & { catalogKey: string; visitedAt: number };

type State = RestoredFlag & {
  lastByCatalog: Record<string, CatalogVisit>;
  recentVisit: RecentVisit | null;
  setLastVisit: (catalogKey: string, visit: CatalogVisit, now?: number) => void;
};

function isVisit<T>(v: T): v is T & CatalogVisit {
  if (!v || typeof v !== 'object') return false;
  const o = v as Record<string, unknown>;
  return typeof o.itemBookKey === 'string' && typeof o.itemId === 'number' && Number.isFinite(o.itemId);
}

export function restoredVisits(value: unknown): Pick<State, 'lastByCatalog' | 'recentVisit'> {
  const v = (value && typeof value === 'object' ? value : {}) as Record<string, unknown>;
  const lastByCatalog: Record<string, CatalogVisit> = {};
  if (v.lastByCatalog && typeof v.lastByCatalog === 'object') {
    for (const [key, visit] of Object.entries(v.lastByCatalog as Record<string, unknown>)) {
      if (isVisit(visit)) lastByCatalog[key] = { itemBookKey: visit.itemBookKey, itemId: visit.itemId };
    }
  }
  const r = v.recentVisit as Record<string, unknown> | null | undefined;
  const recentVisit: RecentVisit | null =
    r && isVisit(r) && typeof r.catalogKey === 'string' && typeof r.visitedAt === 'number'
      ? { catalogKey: r.catalogKey, itemBookKey: r.itemBookKey, itemId: r.itemId, visitedAt: r.visitedAt }
      : null;
  return { lastByCatalog, recentVisit };
}

export const useCatalogVisitStore = persistedStore<State>(
  {
    name: 'catalog-last-visit',
    partialize: (s) => ({ lastByCatalog: s.lastByCatalog, recentVisit: s.recentVisit }),
    merge: (persisted, current) => ({ ...current, ...restoredVisits(persisted) }),
  },
  (set) => ({
    _hasHydrated: false,
    lastByCatalog: {},
    recentVisit: null,
    setLastVisit: (catalogKey, { itemBookKey, itemId }, now = Date.now()) =>
      set((s) => ({
        lastByCatalog: { ...s.lastByCatalog, [catalogKey]: { itemBookKey, itemId } },
        recentVisit: { catalogKey, itemBookKey, itemId, visitedAt: now },
      })),
  }),
);
