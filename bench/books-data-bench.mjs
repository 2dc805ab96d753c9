// Content path benchmark on the real application with the local content origin:
//  - one book item fetched and deciphered through the data client (the host's
//    http_get_bytes) and through the web view's own fetch, median of N loads;
//  - http_get_bytes throughput for a 5 MB body, answer to usable bytes.
//
//   node bench/books-data-bench.mjs [runs]   (after bash scripts/build.sh, built
//                                            against CORVESSA_CONTENT_ORIGIN)
//
// Prints figures; asserts nothing.
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';

import { launchApp } from '../tests/e2e/app.mjs';
import { seedProfile } from '../tests/e2e/profile.mjs';
import { dataCheckTimings, openDataCheck } from '../tests/e2e/dataCheck.mjs';
import { DEFAULT_DIR, originPaths, startContentOrigin } from '../tools/content-origin/origin.mjs';

const runs = Number(process.argv[2] ?? 100);
const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const port = Number(new URL(ORIGIN).port || 443);
const BIG = 5 * 1024 * 1024;
const bigFile = join(originPaths(DEFAULT_DIR).tree, 'bench', 'body-5mb.bin');
mkdirSync(join(bigFile, '..'), { recursive: true });
writeFileSync(bigFile, randomBytes(BIG));

const origin = await startContentOrigin({ port });
const { home } = seedProfile('corvessa-books-bench-');
const app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
try {
  const { page } = app;
  await openDataCheck(page, 'test-book/bai-001.enc', { version: 1, bench: runs });
  const item = await dataCheckTimings(page, 600000);
  if (item.error) throw new Error(JSON.stringify(item.error));
  console.log(`item fetched and deciphered, median of ${item.runs}:`);
  console.log(`  through the host (http_get_bytes): ${item.hostMs.toFixed(2)} ms`);
  console.log(`  through the web view's fetch:      ${item.webMs.toFixed(2)} ms`);

  const big = await page.evaluate(
    async ({ url, rounds }) => {
      const times = [];
      let kind = '';
      let size = 0;
      for (let i = 0; i < rounds; i++) {
        const t = performance.now();
        const answer = await window.__CORVESSA_IPC__.invoke('http_get_bytes', JSON.stringify({ url, headers: {} }));
        // As the data client turns an answer into bytes.
        const bytes = answer instanceof ArrayBuffer ? new Uint8Array(answer) : Uint8Array.from(answer);
        times.push(performance.now() - t);
        kind = answer instanceof ArrayBuffer ? 'binary body' : 'array of numbers';
        size = bytes.length;
      }
      times.sort((a, b) => a - b);
      return { kind, size, ms: times[times.length >> 1] };
    },
    { url: `${ORIGIN}/bench/body-5mb.bin`, rounds: 5 },
  );
  console.log(`http_get_bytes, ${(big.size / 1048576).toFixed(1)} MiB body answered as ${big.kind}:`);
  console.log(`  ${big.ms.toFixed(0)} ms median of 5, ${(big.size / 1048576 / (big.ms / 1000)).toFixed(1)} MiB/s`);
} finally {
  await app.close();
  await origin.stop();
  rmSync(home, { recursive: true, force: true });
  rmSync(bigFile, { force: true });
}
