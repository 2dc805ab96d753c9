// The library's own content: time to build the whole enciphered tree from
// content/ (data files and spoken narration), what is published per book and
// opening, and the generation rate of verified puzzles (a trial run of the
// generator into a temporary folder, leaving the library alone).
//
//   node --import tsx bench/library-content-bench.ts [--books K1,K2] [--count N] [--jobs J]
//
// Prints figures; asserts nothing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { publishContent } from '../tools/content-tool/contentTree';
import { BOOK_KEYS } from '../web/content/bookRegistry';
import { bookDataDir } from '../web/content/dataPaths';

const REPO = path.resolve(__dirname, '..');
const CONTENT = path.join(REPO, 'content');
const args = process.argv.slice(2);
const opt = (name: string, fallback: string) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1]! : fallback;
};

function count(dir: string): number {
  return fs.existsSync(dir) ? fs.readdirSync(dir).filter((f) => /^(bai|cuc)-\d+\.json$/.test(f)).length : 0;
}

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'library-bench-'));
  try {
    const t0 = performance.now();
    const files = await publishContent({ sources: [CONTENT], out: path.join(tmp, 'tree'), keyHex: '2a'.repeat(32) });
    const ms = performance.now() - t0;
    const data = files.filter((f) => f.kind === 'data').length;
    console.log(
      `tree build: ${(ms / 1000).toFixed(1)} s for ${data} data files and ${files.length - data} narration clips`,
    );

    console.log('\npublished per book (items; puzzles with an engine record):');
    for (const key of BOOK_KEYS) {
      const n = count(path.join(CONTENT, 'data', bookDataDir(key)));
      if (!n) continue;
      const vfile = path.join(CONTENT, 'verification', `${key.replace(/:/g, '__')}.json`);
      const v = fs.existsSync(vfile)
        ? Object.values(
            JSON.parse(fs.readFileSync(vfile, 'utf8')).items as Record<string, { mateIn: number; forks: number }>,
          )
        : [];
      const mates = v.map((x) => x.mateIn);
      const extra = v.length
        ? `; ${v.length} puzzles, mate in ${Math.min(...mates)}-${Math.max(...mates)}, ${v.filter((x) => x.forks > 0).length} with equal defences`
        : '';
      console.log(`  ${key}: ${n} items${extra}`);
    }
    const xq = path.join(CONTENT, 'data', 'xqipu');
    if (fs.existsSync(xq)) {
      console.log('opening games (session 1):');
      for (const slug of fs.readdirSync(xq).sort())
        console.log(`  ${slug}: ${count(path.join(xq, slug, 's01'))} games`);
    }

    const books = opt('--books', 'sat-pha:sha-zhao-da-quan,shi-yong-can-ju-1');
    console.log(`\ngeneration trial (${books}, ${opt('--count', '10')} each, ${opt('--jobs', '2')} engines):`);
    const out = execFileSync(
      path.join(REPO, 'tools/content-gen/content-gen'),
      [
        'puzzles',
        '--root',
        path.join(tmp, 'gen'),
        '--books',
        books,
        '--count',
        opt('--count', '10'),
        '--jobs',
        opt('--jobs', '2'),
        '--seed',
        'bench',
      ],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] },
    );
    process.stdout.write(out.replace(/^/gm, '  '));
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
