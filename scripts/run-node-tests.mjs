// Runs tests with node's own test runner.
//   (no arguments)  every pure-logic test: *.test.ts under web/ and tests/unit/
//   --e2e           the end-to-end tests under tests/e2e/, one file at a time
//   --lane=origin   with --e2e: only the files that start the local content
//                   origin (they share its port, so they take turns)
//   --lane=local    with --e2e: only the others; the two lanes can run at once
// Component tests (*.test.tsx) belong to jest.
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync, existsSync } from 'node:fs';
import { join } from 'node:path';

const e2e = process.argv.includes('--e2e');
const roots = e2e ? ['tests/e2e'] : ['web', 'tests/unit'];
const matches = (name) => (e2e ? /\.test\.(ts|mjs)$/.test(name) : name.endsWith('.test.ts'));
const files = [];
function walk(dir) {
  for (const name of readdirSync(dir)) {
    if (name === 'node_modules') continue;
    const p = join(dir, name);
    if (statSync(p).isDirectory()) walk(p);
    else if (matches(name)) files.push(p);
  }
}
for (const r of roots) if (existsSync(r)) walk(r);
files.sort();
const lane = process.argv.find((a) => a.startsWith('--lane='))?.slice('--lane='.length);
if (lane && lane !== 'origin' && lane !== 'local') {
  console.error(`unknown lane ${lane}: origin or local`);
  process.exit(2);
}
if (lane) {
  const usesOrigin = (file) => readFileSync(file, 'utf8').includes('startContentOrigin(');
  const keep = files.filter((f) => usesOrigin(f) === (lane === 'origin'));
  files.splice(0, files.length, ...keep);
}
if (files.length === 0) {
  console.log('no tests found');
  process.exit(0);
}
const args = ['--import', 'tsx', '--test'];
if (e2e) args.push('--test-concurrency=1');
const r = spawnSync(process.execPath, [...args, ...files], { stdio: 'inherit' });
process.exit(r.status ?? 1);
