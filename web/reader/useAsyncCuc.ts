// Loading one item: cached items show at once; a new id keeps the previous
// item on screen until it arrives; late answers for an older id are dropped.
// A failed load can be asked for again without leaving the screen.
import { useCallback, useEffect, useState, type DependencyList } from 'react';
import type { Cuc } from '../xiangqi/cuc';

export type AsyncCucState =
  | { kind: 'loading' }
  | { kind: 'ready'; item: Cuc; itemId: number }
  | { kind: 'revalidating'; item: Cuc; itemId: number }
  | { kind: 'missing'; itemId: number }
  | { kind: 'error'; itemId: number; offline: boolean; reason?: string; damaged?: true };

// A content fetch's failure says why it failed (`DataFetchError.reason`).
function reasonOf(e: unknown): string | undefined {
  const reason = typeof e === 'object' && e !== null ? (e as { reason?: unknown }).reason : undefined;
  return typeof reason === 'string' ? reason : undefined;
}

export type LoadErrorKind = {
  notFound: (e: unknown) => boolean;
  offline: (e: unknown) => boolean;
  /** The item arrived but is not one the reader can show (its shape, size or position). */
  damaged?: (e: unknown) => boolean;
};

export function useAsyncCuc(
  itemId: number,
  load: () => Promise<Cuc | null>,
  deps: DependencyList,
  getCached: () => Cuc | null,
  errors: LoadErrorKind,
): [AsyncCucState, retry: () => void] {
  const [state, setState] = useState<AsyncCucState>(() => {
    const cached = getCached();
    return cached ? { kind: 'ready', item: cached, itemId } : { kind: 'loading' };
  });
  // A cached item for the current id shows during this render: no spinner between cached items.
  // Bumped by `retry`: the same deps load once more.
  const [attempt, setAttempt] = useState(0);
  const retry = useCallback(() => setAttempt((n) => n + 1), []);
  let current = state;
  const cached = getCached();
  if (cached && !(state.kind === 'ready' && state.item === cached && state.itemId === itemId)) {
    current = { kind: 'ready', item: cached, itemId };
    setState(current);
  }
  // biome-ignore lint/correctness/useExhaustiveDependencies: the caller's deps (and a retry) decide when to load again; `load` and friends are rebuilt on every render.
  useEffect(() => {
    if (getCached()) return;
    let cancelled = false;
    setState((s) =>
      s.kind === 'ready' || s.kind === 'revalidating'
        ? { kind: 'revalidating', item: s.item, itemId: s.itemId }
        : { kind: 'loading' },
    );
    load().then(
      (item) => {
        if (cancelled) return;
        setState(item ? { kind: 'ready', item, itemId } : { kind: 'missing', itemId });
      },
      (e: unknown) => {
        if (cancelled) return;
        setState(
          errors.notFound(e)
            ? { kind: 'missing', itemId }
            : {
                kind: 'error',
                itemId,
                offline: errors.offline(e),
                reason: reasonOf(e),
                ...(errors.damaged?.(e) ? { damaged: true as const } : {}),
              },
        );
      },
    );
    return () => {
      cancelled = true;
    };
  }, [...deps, attempt]);
  return [current, retry];
}
