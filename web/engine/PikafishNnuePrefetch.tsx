import { useEffect } from 'react';

import { prefetchPikafishNnue } from './pikafishNnue';

/** Starts fetching the engine's network file in the background; shows nothing. */
export function PikafishNnuePrefetch(): null {
  useEffect(() => {
    prefetchPikafishNnue();
  }, []);
  return null;
}
