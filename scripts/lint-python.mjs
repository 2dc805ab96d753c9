// Lints and checks the formatting of the Python under tools/ with Ruff (its
// WebAssembly build from the npm registry, so CI needs no Python tooling).
//   node scripts/lint-python.mjs          report problems, exit 1 if any
//   node scripts/lint-python.mjs --write  rewrite the files in Ruff's format first
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PositionEncoding, Workspace } from '@astral-sh/ruff-wasm-nodejs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const write = process.argv.includes('--write');

// The same rules for every tool: pyflakes and pycodestyle errors, import order,
// and the bug-prone patterns of flake8-bugbear. Not checked: E731 (small named
// lambdas for grid coordinates read better than nested functions) and B905
// (the tools zip sequences built to the same length, so strict= adds nothing).
const settings = {
  'line-length': 130,
  'target-version': 'py311',
  lint: { select: ['E', 'F', 'W', 'I', 'B'], ignore: ['E731', 'B905'] },
};

function pythonFiles(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) {
      if (e.name !== 'node_modules' && e.name !== '__pycache__') out.push(...pythonFiles(p));
    } else if (e.name.endsWith('.py')) {
      out.push(p);
    }
  }
  return out.sort();
}

const ws = new Workspace(settings, PositionEncoding.Utf8);
let problems = 0;
const files = pythonFiles(path.join(ROOT, 'tools'));
for (const file of files) {
  const rel = path.relative(ROOT, file);
  let text = fs.readFileSync(file, 'utf8');
  const formatted = ws.format(text);
  if (formatted !== text) {
    if (write) {
      fs.writeFileSync(file, formatted);
      text = formatted;
    } else {
      console.log(`${rel}: not in Ruff's format (node scripts/lint-python.mjs --write)`);
      problems++;
    }
  }
  for (const d of ws.check(text)) {
    console.log(`${rel}:${d.start_location.row}:${d.start_location.column}: ${d.code ?? ''} ${d.message}`);
    problems++;
  }
}
console.log(`python lint: ${files.length} files, ${problems} problems`);
process.exit(problems ? 1 : 0);
