import { useEffect, useRef, useState } from 'react';
import { raceTimeout } from '../platform/storage/persistedStore';
import type { ForceUpdateInfo, StartupFetchResult } from '../platform/remoteSettings';
import { useAccessConfigStore } from '../platform/accessConfigStore';

export type ForceUpdateStatus =
  | { status: 'checking' }
  | { status: 'ok' }
  | { status: 'required'; info: ForceUpdateInfo };

export const FORCE_UPDATE_TIMEOUT_MS = 8000;

export function applyAccessAddresses(result: StartupFetchResult): void {
  const store = useAccessConfigStore.getState();
  if (result.appShareUrl !== null) store.setAppShareUrl(result.appShareUrl);
  if (result.messengerUrl !== null) store.setMessengerUrl(result.messengerUrl);
}

/** Calls `callback` each time the page becomes visible again after it was hidden. */
export function useOnAppForeground(callback: () => void): void {
  const latest = useRef(callback);
  latest.current = callback;
  useEffect(() => {
    if (typeof document === 'undefined') return;
    let wasHidden = false;
    const onChange = () => {
      if (document.visibilityState === 'hidden') wasHidden = true;
      else if (document.visibilityState === 'visible' && wasHidden) {
        wasHidden = false;
        latest.current();
      }
    };
    document.addEventListener('visibilitychange', onChange);
    return () => document.removeEventListener('visibilitychange', onChange);
  }, []);
}

/**
 * Decides once per page load whether this version may run. The remote
 * settings get 8 s; a later answer only updates the addresses.
 */
export function useForceUpdate(fetchSettings: () => Promise<StartupFetchResult>): ForceUpdateStatus {
  const [status, setStatus] = useState<ForceUpdateStatus>({ status: 'checking' });
  const mounted = useRef(true);
  // biome-ignore lint/correctness/useExhaustiveDependencies: the check runs once per page load; a new callback is no new check.
  useEffect(() => {
    mounted.current = true;
    const fetching = fetchSettings();
    fetching
      .then((result) => {
        if (mounted.current) applyAccessAddresses(result);
      })
      .catch(() => {});
    raceTimeout(fetching, FORCE_UPDATE_TIMEOUT_MS, 'remote_config_timeout').then(
      (result) => {
        if (!mounted.current) return;
        setStatus(result.forceUpdate ? { status: 'required', info: result.forceUpdate } : { status: 'ok' });
      },
      () => {
        if (mounted.current) setStatus({ status: 'ok' });
      },
    );
    return () => {
      mounted.current = false;
    };
  }, []);
  useOnAppForeground(() => {
    fetchSettings()
      .then((result) => {
        if (mounted.current) applyAccessAddresses(result);
      })
      .catch(() => {});
  });
  return status;
}
