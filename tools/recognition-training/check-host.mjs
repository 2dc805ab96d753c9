// Runs held-out rendered pictures through the program's own recognition
// pipeline (the recognize-image tool: ONNX Runtime in the host's code) with the
// committed models, padded as the origin serves them, and checks each answer:
// every intersection as the page reads it (a piece scored under 0.5 and "x"
// count as empty) and each corner near the true one.
//   node check-host.mjs <recognize-image> [fixtures folder]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { RECOGNITION_MODELS, padOnnx } from '../content-origin/recognition-models.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const [tool, fixtures = path.resolve(HERE, '../../tests/fixtures/recognition')] = process.argv.slice(2);
if (!tool) {
  console.error('usage: check-host.mjs <recognize-image> [fixtures folder]');
  process.exit(2);
}
// Working-image pixels: far below what a wrong corner order or scale gives, and
// clear of a one-bin change on another CPU (a bin is 2 to 4 of these pixels).
const CORNER_TOLERANCE = 10;

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'recog-check-'));
const [pose, layout] = RECOGNITION_MODELS.map((m) => {
  const file = path.join(tmp, path.basename(m.urlPath));
  fs.writeFileSync(file, padOnnx(fs.readFileSync(m.source), m.size));
  return file;
});

const seen = (label, score) => (label === 'x' || (label !== '.' && score < 0.5) ? '.' : label);
const truth = JSON.parse(fs.readFileSync(path.join(fixtures, 'truth.json'), 'utf8'));
let failures = 0;
for (const t of truth) {
  const image = path.join(fixtures, t.file);
  let out;
  try {
    out = execFileSync(tool, ['--threads', '2', pose, layout, image], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'pipe'],
    });
  } catch (e) {
    const err = String(e.stderr ?? e.message).trim();
    if (t.layout === null && err.includes('no_board')) {
      console.log(`${t.file}: no_board, as it should`);
      continue;
    }
    console.log(`${t.file}: failed: ${err}`);
    failures++;
    continue;
  }
  if (t.layout === null) {
    console.log(`${t.file}: read a board where there is none`);
    failures++;
    continue;
  }
  const ans = JSON.parse(out.split('\n')[0]);
  const wrong = [];
  for (let r = 0; r < 10; r++) {
    for (let c = 0; c < 9; c++) {
      const got = seen(ans.layout[r][c], ans.scores[r][c]);
      if (got !== t.layout[r][c]) wrong.push(`(${r},${c}) ${got} for ${t.layout[r][c]}`);
    }
  }
  const off = Math.max(...ans.corners.map((p, k) => Math.hypot(p.x - t.corners[k][0], p.y - t.corners[k][1])));
  const ok = wrong.length === 0 && off <= CORNER_TOLERANCE;
  if (!ok) failures++;
  console.log(
    `${t.file} (${t.difficulty}, ${t.style}): ${ok ? 'right' : 'WRONG'}; corners within ${off.toFixed(2)} px; ` +
      `${ans.processingTimeMs.toFixed(0)} ms${wrong.length ? `; wrong points: ${wrong.join(', ')}` : ''}`,
  );
}
fs.rmSync(tmp, { recursive: true, force: true });
console.log(`${truth.length - failures}/${truth.length} pictures read right`);
process.exit(failures ? 1 : 0);
