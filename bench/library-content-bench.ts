// The library's own content: time to build the whole enciphered tree from
// content/ (data files and spoken narration) and its size, the size of the
// committed plaintext, what is published per book against the registry's
// count and per opening against its sessions' first chapters, and the
// generation rate: puzzles and games per minute per core (a trial run of the
// generator into a temporary folder, leaving the library alone).
//
//   node --import tsx bench/library-content-bench.ts [--books K1,K2] [--items N] [--jobs J]
//
// Prints figures; asserts nothing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { publishContent } from '../tools/content-tool/contentTree';
import { BOOK_KEYS, getBookIndex } from '../web/content/bookRegistry';
import { itemEncPath } from '../web/content/dataPaths';
import { getXqipuBookSessions, XQIPU_ITEMS_PER_CHAPTER } from '../web/content/xqipuData';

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

/** Items of a book on disk: the book's own files (several books may share a folder). */
function published(key: string): number {
  return getBookIndex(key).items.filter((i) =>
    fs.existsSync(path.join(CONTENT, 'data', itemEncPath(key, i.id).replace(/\.enc$/, '.json'))),
  ).length;
}

function bytesUnder(dir: string): number {
  if (!fs.existsSync(dir)) return 0;
  return fs.readdirSync(dir, { withFileTypes: true }).reduce((n, e) => {
    const p = path.join(dir, e.name);
    return n + (e.isDirectory() ? bytesUnder(p) : fs.statSync(p).size);
  }, 0);
}

const mb = (n: number) => `${(n / 1e6).toFixed(1)} MB`;

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'library-bench-'));
  try {
    const t0 = performance.now();
    const files = await publishContent({ sources: [CONTENT], out: path.join(tmp, 'tree'), keyHex: '2a'.repeat(32) });
    const ms = performance.now() - t0;
    const data = files.filter((f) => f.kind === 'data');
    const clips = files.filter((f) => f.kind === 'tts');
    const sum = (list: typeof files) => list.reduce((n, f) => n + f.bytes, 0);
    // Clips with the same words are links to one file: count each file once.
    const onDisk = new Map<number, number>();
    for (const c of clips) {
      const st = fs.statSync(path.join(tmp, 'tree', 'tts', c.path));
      onDisk.set(st.ino, st.size);
    }
    const clipDisk = [...onDisk.values()].reduce((n, b) => n + b, 0);
    console.log(
      `tree build: ${(ms / 1000).toFixed(1)} s for ${data.length} data files (${mb(sum(data))}) and ${clips.length} narration clips (${mb(sum(clips))} served, ${onDisk.size} files of ${mb(clipDisk)} on disk)`,
    );
    console.log(
      `committed plaintext: ${mb(bytesUnder(CONTENT))} (items and overlays ${mb(bytesUnder(path.join(CONTENT, 'data')))}, texts ${mb(bytesUnder(path.join(CONTENT, 'texts')))}, engine records ${mb(bytesUnder(path.join(CONTENT, 'verification')))}, narration list ${mb(bytesUnder(path.join(CONTENT, 'tts')))})`,
    );

    console.log('\npublished per book against the registry (puzzles with an engine record):');
    let have = 0;
    let listed = 0;
    for (const key of BOOK_KEYS) {
      const n = published(key);
      const total = getBookIndex(key).items.length;
      have += n;
      listed += total;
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
      console.log(`  ${key}: ${n} of ${total}${n === total ? '' : ` (${total - n} to make)`}${extra}`);
    }
    console.log(`  all books: ${have} of ${listed}`);
    const xq = path.join(CONTENT, 'data', 'xqipu');
    console.log('opening sessions, first chapter (12 games each):');
    let full = 0;
    let sessions = 0;
    for (const slug of fs.existsSync(xq) ? fs.readdirSync(xq).sort() : []) {
      const book = getXqipuBookSessions(slug);
      if (!book) continue;
      const games = book.sessions.map((s) => count(path.join(xq, slug, s.dir)));
      const done = games.filter((g) => g >= XQIPU_ITEMS_PER_CHAPTER).length;
      full += done;
      sessions += book.sessionCount;
      console.log(
        `  ${slug}: ${done} of ${book.sessionCount} sessions complete, ${games.reduce((a, b) => a + b, 0)} games`,
      );
    }
    console.log(`  all openings: ${full} of ${sessions} sessions`);

    if (opt('--items', '30') === '0') return;
    const books = opt('--books', 'sat-pha:sha-zhao-da-quan,shi-yong-can-ju-1,zhong-ju-miao-shou-300,vkr,trung-phao-ju');
    console.log(`\ngeneration trial (${books}, ${opt('--items', '30')} items, ${opt('--jobs', '2')} engines):`);
    const out = execFileSync(
      path.join(REPO, 'tools/content-gen/content-gen'),
      [
        'fill',
        '--root',
        path.join(tmp, 'gen'),
        '--no-commit',
        '--only',
        books,
        '--max',
        opt('--items', '30'),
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
