// Runs tests with node's own test runner.
//   (no arguments)  every pure-logic test: *.test.ts under web/ and tests/unit/
//   --e2e           the end-to-end tests under tests/e2e/, one file at a time
// Component tests (*.test.tsx) belong to jest.
import { spawnSync } from 'node:child_process';
import { readdirSync, statSync, existsSync } from 'node:fs';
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
if (files.length === 0) {
  console.log('no tests found');
  process.exit(0);
}
const args = ['--import', 'tsx', '--test'];
if (e2e) args.push('--test-concurrency=1');
const r = spawnSync(process.execPath, [...args, ...files], { stdio: 'inherit' });
process.exit(r.status ?? 1);
