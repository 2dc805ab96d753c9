// Host benchmark: launch to first paint of the embedded page, and the round
// trip of 1000 sequential kv_get calls of a missing key made by the page.
//
//   node bench/host-bench.mjs [runs]      (after bash scripts/build.sh)
//
// Prints figures; asserts nothing.
import { launchApp } from '../tests/e2e/app.mjs';

const runs = Number(process.argv[2] ?? 5);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const paints = [];
const roundTrips = [];
const means = [];
for (let i = 0; i < runs; i++) {
  const app = await launchApp();
  try {
    // First paint as the page's own clock saw it, measured from the moment
    // the process was started.
    const firstPaintAt = await app.waitForPage('the first paint', () => {
      const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-paint');
      return p ? performance.timeOrigin + p.startTime : 0;
    });
    paints.push(firstPaintAt - app.startedAt);

    const perCall = await app.page.evaluate(async () => {
      const ipc = window.__CORVESSA_IPC__;
      const args = JSON.stringify({ key: 'bench-missing-key' });
      for (let k = 0; k < 50; k++) await ipc.invoke('kv_get', args); // warm-up
      // The page's clock is coarse (0.1 ms steps), so the mean over the whole
      // run is reported beside the median of single calls.
      const times = [];
      const start = performance.now();
      for (let k = 0; k < 1000; k++) {
        const t0 = performance.now();
        await ipc.invoke('kv_get', args);
        times.push(performance.now() - t0);
      }
      const mean = (performance.now() - start) / 1000;
      times.sort((a, b) => a - b);
      return { median: (times[499] + times[500]) / 2, mean };
    });
    roundTrips.push(perCall.median);
    means.push(perCall.mean);
  } finally {
    await app.close();
  }
}

console.log(`runs: ${runs}`);
console.log(
  `launch to first paint: median ${median(paints).toFixed(0)} ms (runs: ${paints.map((x) => x.toFixed(0)).join(', ')})`,
);
console.log(
  `sequential kv_get round trip: median ${median(roundTrips).toFixed(3)} ms (run medians: ${roundTrips.map((x) => x.toFixed(3)).join(', ')})`,
);
console.log(
  `sequential kv_get round trip: mean ${median(means).toFixed(3)} ms (run means: ${means.map((x) => x.toFixed(3)).join(', ')})`,
);
