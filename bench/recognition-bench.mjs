#!/usr/bin/env node
// Recognition time per image through the host's own pipeline (the
// recognize-image tool) against its peer: the same two models run in plain
// ONNX Runtime with the pipeline's session options (thread count, no
// spinning) on tensors made before timing (bench/ort-peer.cpp, built by
// bench/build-ort-peer.sh when missing). Rounds are interleaved, each process
// makes its sessions first (that run is left out), and every figure is the
// median over all rounds' warm runs.
//   node bench/recognition-bench.mjs [--rounds N] [--runs N] [--before path/to/recognize-image]
// --before times another build of the tool (an older checkout's) in the same
// rounds, for a before/after figure. Printed, per model set:
// - a 1,024 px JPEG on 2 threads, stage by stage, against the peer (target:
//   the pipeline within 1.5× the peer);
// - 1, 2, 4 threads and all cores, pipeline and peer (target: all cores not
//   slower than 2);
// - a 3,200 px PNG on 2 threads and the decode's share of it.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tool = path.join(root, 'build/recognize-image');
const peer = path.join(root, 'build/ort-peer');
const standins = path.join(root, 'build/recognition-standins');

const options = { rounds: 5, runs: 10, before: '' };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options)) {
    console.error('usage: recognition-bench.mjs [--rounds N] [--runs N] [--before path/to/recognize-image]');
    process.exit(2);
  }
  options[key] = key === 'before' ? process.argv[i + 1] : Number(process.argv[i + 1]);
}
if (!fs.existsSync(tool) || !fs.existsSync(standins)) {
  console.error('build first: bash scripts/build.sh');
  process.exit(1);
}
if (!fs.existsSync(peer)) execFileSync('bash', [path.join(root, 'bench/build-ort-peer.sh')], { stdio: 'inherit' });

const cores = os.cpus().length;
const modelSets = [['deep stand-ins', path.join(standins, 'pose-deep.onnx'), path.join(standins, 'layout-deep.onnx')]];
const trained = path.join(root, 'tools/recognition-training/models');
if (fs.existsSync(path.join(trained, 'pose.onnx'))) {
  modelSets.push(['trained models', path.join(trained, 'pose.onnx'), path.join(trained, 'layout.onnx')]);
}
const jpeg = path.join(standins, 'square-1024.jpg');
const png = path.join(standins, 'square-3200.png');
const threadCounts = [...new Set([1, 2, 4, cores])];

// One process: its first run makes the sessions and is dropped.
function timed(program, args) {
  const out = execFileSync(program, ['--repeat', String(options.runs + 1), ...args], { encoding: 'utf8' });
  const lines = out
    .trim()
    .split('\n')
    .filter((l) => l.startsWith('{"decode"') || l.startsWith('{"poseModel"'));
  return lines.slice(1).map((l) => JSON.parse(l));
}
const pipeline = (bin, threads, pose, layout, image) =>
  timed(bin, ['--threads', String(threads), '--times', pose, layout, image]);
const rawRuntime = (threads, pose, layout) => timed(peer, ['--threads', String(threads), '--no-spin', pose, layout]);

// Every measurement of one model set, keyed by name, gathered over the rounds.
const samples = new Map();
const add = (key, runs) => samples.set(key, [...(samples.get(key) ?? []), ...runs]);
const load = os.loadavg();
for (let round = 0; round < options.rounds; round++) {
  for (const [name, pose, layout] of modelSets) {
    for (const threads of threadCounts) {
      add(`${name} jpeg ${threads}`, pipeline(tool, threads, pose, layout, jpeg));
      add(`${name} peer ${threads}`, rawRuntime(threads, pose, layout));
      if (options.before) add(`${name} before jpeg ${threads}`, pipeline(options.before, threads, pose, layout, jpeg));
    }
    add(`${name} png 2`, pipeline(tool, 2, pose, layout, png));
    if (options.before) add(`${name} before png 2`, pipeline(options.before, 2, pose, layout, png));
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const stat = (key, field) => {
  const runs = samples.get(key);
  if (!runs || runs.length === 0 || runs[0][field] === undefined) return NaN;
  return median(runs.map((r) => r[field]));
};
const ms = (v) => (Number.isNaN(v) ? '—' : v.toFixed(1));

console.log(
  `recognition per image, ms, medians of ${options.rounds} interleaved rounds × ${options.runs} warm runs; ` +
    `${cores} cores, load average at start ${load.map((l) => l.toFixed(1)).join(' ')}`,
);
for (const [name] of modelSets) {
  const j2 = `${name} jpeg 2`;
  const p2 = `${name} peer 2`;
  const total = stat(j2, 'total');
  const peerTotal = stat(p2, 'total');
  console.log(`\n${name}`);
  console.log(
    `  1,024 px JPEG, 2 threads: pipeline ${ms(total)}, raw ONNX Runtime ${ms(peerTotal)}: ` +
      `${(total / peerTotal).toFixed(2)}× (target ≤ 1.5×)`,
  );
  console.log(
    `    pipeline: decode ${ms(stat(j2, 'decode'))}, pose ${ms(stat(j2, 'pose'))} (model ${ms(stat(j2, 'poseModel'))}), ` +
      `straighten ${ms(stat(j2, 'straighten'))}, layout ${ms(stat(j2, 'layout'))} (model ${ms(stat(j2, 'layoutModel'))}), ` +
      `colour statistics ${ms(stat(j2, 'stats'))}`,
  );
  console.log(`    raw ONNX Runtime: pose ${ms(stat(p2, 'poseModel'))}, layout ${ms(stat(p2, 'layoutModel'))}`);
  if (options.before) {
    const b = `${name} before jpeg 2`;
    console.log(
      `    before: total ${ms(stat(b, 'total'))}: decode ${ms(stat(b, 'decode'))}, pose ${ms(stat(b, 'pose'))}, ` +
        `straighten ${ms(stat(b, 'straighten'))}, layout ${ms(stat(b, 'layout'))}, colour statistics ${ms(stat(b, 'stats'))}`,
    );
  }
  const sweep = (label, prefix) =>
    `    ${label}: ` + threadCounts.map((t) => `${t} → ${ms(stat(`${name} ${prefix} ${t}`, 'total'))}`).join(', ');
  console.log(`  threads (1,024 px JPEG):`);
  console.log(sweep('pipeline', 'jpeg'));
  console.log(sweep('raw ONNX Runtime', 'peer'));
  if (options.before) console.log(sweep('before', 'before jpeg'));
  const all = stat(`${name} jpeg ${cores}`, 'total');
  console.log(
    `  all ${cores} cores against 2 threads: ${ms(all)} / ${ms(total)} = ${(all / total).toFixed(2)} (target ≤ 1)`,
  );
  const pn = `${name} png 2`;
  const pngTotal = stat(pn, 'total');
  const pngDecode = stat(pn, 'decode');
  console.log(
    `  3,200 px PNG, 2 threads: ${ms(pngTotal)}, decode and downscale ${ms(pngDecode)} ` +
      `(${Math.round((100 * pngDecode) / pngTotal)} %)` +
      (options.before
        ? `; before ${ms(stat(`${name} before png 2`, 'total'))}, decode ${ms(stat(`${name} before png 2`, 'decode'))}`
        : ''),
  );
}
