// Engine figures on the real application, measured from the page:
//   - engine start to "readyok" (pikafish_start, "uci", "isready"),
//   - the round trip of one "isready" (median of several),
//   - the network-file download throughput from the local content origin.
// Needs a built app (bash scripts/build.sh). Prints the figures; asserts nothing.
//   node scripts/bench-engine.mjs [--rounds N]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchApp } from '../tests/e2e/app.mjs';
import { startContentOrigin } from '../tools/content-origin/origin.mjs';

const rounds = Number(process.argv[process.argv.indexOf('--rounds') + 1]) || 20;
const NNUE_SIZE = 53212941;

const origin = await startContentOrigin({ port: 0 });
const home = mkdtempSync(join(tmpdir(), 'corvessa-bench-'));
const app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
try {
  const figures = await app.page.evaluate(
    async ({ url, size, rounds }) => {
      const ipc = window.__CORVESSA_IPC__;
      const call = (cmd, args) => ipc.invoke(cmd, JSON.stringify(args ?? {}));
      const lines = [];
      ipc.listen('pikafish:output', (e) => lines.push(String(e.payload).trim()));
      const waitLine = async (want, from) => {
        for (;;) {
          const i = lines.indexOf(want, from);
          if (i >= 0) return i;
          await new Promise((r) => setTimeout(r, 0));
        }
      };

      let events = 0;
      ipc.listen('pikafish:nnue-progress', () => (events += 1));
      const d0 = performance.now();
      await call('pikafish_ensure_nnue', { url, expectedSize: size });
      const downloadMs = performance.now() - d0;

      await call('pikafish_stop');
      const s0 = performance.now();
      await call('pikafish_start');
      await call('pikafish_send', { line: 'uci' });
      await call('pikafish_send', { line: 'isready' });
      await waitLine('readyok', 0);
      const startMs = performance.now() - s0;

      const trips = [];
      for (let i = 0; i < rounds; i++) {
        const from = lines.length;
        const t0 = performance.now();
        await call('pikafish_send', { line: 'isready' });
        await waitLine('readyok', from);
        trips.push(performance.now() - t0);
      }
      await call('pikafish_stop');
      trips.sort((a, b) => a - b);
      return { downloadMs, events, startMs, medianTrip: trips[Math.floor(trips.length / 2)], maxTrip: trips.at(-1) };
    },
    { url: origin.origin + '/pikafish/desktop/pikafish.nnue', size: NNUE_SIZE, rounds },
  );
  const mb = NNUE_SIZE / 1e6;
  console.log(`engine start to readyok: ${figures.startMs.toFixed(1)} ms`);
  console.log(
    `isready round trip: median ${figures.medianTrip.toFixed(2)} ms, max ${figures.maxTrip.toFixed(2)} ms over ${rounds}`,
  );
  console.log(
    `network-file download: ${mb.toFixed(1)} MB in ${figures.downloadMs.toFixed(0)} ms = ` +
      `${(mb / (figures.downloadMs / 1000)).toFixed(1)} MB/s, ${figures.events} progress events`,
  );
} finally {
  await app.close();
  await origin.stop();
  rmSync(home, { recursive: true, force: true });
}
