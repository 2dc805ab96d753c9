// Lists scroll to a remembered row once their layout settles; a scroll that
// fails (the row not laid out yet) is tried once more 150 ms later.
export const SCROLL_RETRY_MS = 150;

/** Runs `scroll` after the current layout pass; returns a cancel function. */
export function scrollWithRetry(scroll: () => void): () => void {
  let retry: ReturnType<typeof setTimeout> | null = null;
  const first = setTimeout(() => {
    try {
      scroll();
    } catch {
      retry = setTimeout(() => {
        try {
          scroll();
        } catch {
          // still not laid out; the user can scroll there
        }
      }, SCROLL_RETRY_MS);
    }
  }, 0);
  return () => {
    clearTimeout(first);
    if (retry) clearTimeout(retry);
  };
}
