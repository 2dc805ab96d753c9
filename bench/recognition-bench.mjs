#!/usr/bin/env node
// Recognition time per image through the host's own pipeline (the
// recognize-image tool), on 2 threads and on all cores, split by stage:
// decode (with the downscale), pose (crop and model), straighten, layout
// (resize and model) and the colour statistics. The first run of each
// process also creates the two sessions and is shown apart.
//   node bench/recognition-bench.mjs [runs]      (after scripts/build.sh)
// Models: the deep stand-ins (convolutions of a real model's size) and, when
// present, the trained models under tools/recognition-training/models.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tool = path.join(root, 'build/recognize-image');
const standins = path.join(root, 'build/recognition-standins');
const runs = Number(process.argv[2] ?? 10);
if (!fs.existsSync(tool) || !fs.existsSync(standins)) {
  console.error('build first: bash scripts/build.sh');
  process.exit(1);
}

const modelSets = [['deep stand-ins', path.join(standins, 'pose-deep.onnx'), path.join(standins, 'layout-deep.onnx')]];
const trained = path.join(root, 'tools/recognition-training/models');
if (fs.existsSync(path.join(trained, 'pose.onnx'))) {
  modelSets.push(['trained models', path.join(trained, 'pose.onnx'), path.join(trained, 'layout.onnx')]);
}
const photos = ['square-1024.jpg', 'square-3200.png'];
const stages = ['decode', 'pose', 'straighten', 'layout', 'stats', 'total'];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

console.log(
  `recognition per image, median of ${runs} runs after the first (ms); ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(1)}`,
);
for (const [name, pose, layout] of modelSets) {
  for (const threads of [2, os.cpus().length]) {
    for (const photo of photos) {
      const out = execFileSync(
        tool,
        [
          '--threads',
          String(threads),
          '--times',
          '--repeat',
          String(runs + 1),
          pose,
          layout,
          path.join(standins, photo),
        ],
        { encoding: 'utf8' },
      );
      const times = out
        .trim()
        .split('\n')
        .slice(1)
        .map((l) => JSON.parse(l));
      const first = times[0];
      const rest = times.slice(1);
      const cells = stages.map((s) => `${s} ${median(rest.map((t) => t[s])).toFixed(1)}`).join(', ');
      console.log(`${name}, ${threads} threads, ${photo}: ${cells}; first run ${first.total.toFixed(0)}`);
    }
  }
}
