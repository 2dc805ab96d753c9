import { useEffect, useState } from 'react';

import { getPikafishNnueStatus, subscribePikafishNnueStatus, type NnueStatus } from './pikafishNnue';

/** The network file's download status, kept current while the caller is mounted. */
export function usePikafishNnueStatus(): NnueStatus {
  const [status, setStatus] = useState<NnueStatus>(getPikafishNnueStatus);
  useEffect(() => subscribePikafishNnueStatus(setStatus), []);
  return status;
}
