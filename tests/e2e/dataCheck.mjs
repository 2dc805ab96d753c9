// Drives the developer content check screen (/dev/data-check), which loads one
// content file through the page's data client.
import { byId, waitUntil } from './page.mjs';

/** Opens the screen for a path (with version and timing runs when given). */
export function openDataCheck(page, path, { version, bench } = {}) {
  const query = new URLSearchParams({
    path,
    ...(version ? { v: String(version) } : {}),
    ...(bench ? { bench: String(bench) } : {}),
  });
  return page.goto(`corvessa://app/dev/data-check?${query}`);
}

/** The timings of `bench` loads by each route: {runs, hostMs, webMs} or {error}. */
export async function dataCheckTimings(page, timeoutMs = 60000) {
  await byId(page, 'dev.dataCheck').waitFor({ timeout: 30000 });
  await waitUntil(
    page,
    () => /^\{/.test(document.querySelector('[data-testid="dev.dataCheck.bench"]')?.textContent ?? ''),
    null,
    'the timings of each route',
    timeoutMs,
  );
  return JSON.parse(await byId(page, 'dev.dataCheck.bench').textContent());
}
