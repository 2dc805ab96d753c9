#!/usr/bin/env node
// Book registry figures: the time to build and normalise all 32 indexes cold,
// what the index data add to the page, and the lazy overlay pieces.
//   node bench/books-registry-bench.mjs [--runs N]
// Run `bash scripts/build.sh` first for the figures of the built page (dist/).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
process.chdir(REPO);
const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 7;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;

// tsx hands TypeScript modules of this CommonJS package over as their default export.
const PRELUDE = `const load = async (p) => { const m = await import(p); return m.default && typeof m.default === 'object' ? m.default : m; };`;

function inFreshProcess(code) {
  const out = execFileSync(process.execPath, ['--import', 'tsx', '--input-type=module', '-e', PRELUDE + code], {
    encoding: 'utf8',
  });
  return JSON.parse(out.trim().split('\n').at(-1));
}

// 1. Cold: a fresh process imports the registry and builds every index.
const cold = [];
for (let i = 0; i < RUNS; i++) {
  cold.push(
    inFreshProcess(`
      const t0 = performance.now();
      const r = await load('./web/content/bookRegistry.ts');
      const t1 = performance.now();
      let items = 0;
      for (const k of [...r.BOOK_KEYS, 'qtb']) { items += r.getBookIndex(k).items.length; r.availableItemOrder(k); }
      const t2 = performance.now();
      const x = await load('./web/content/xqipuData.ts');
      const t3 = performance.now();
      for (const o of x.getXqipuOpenings().openings) for (let s = 1; s <= o.sessionCount; s++) x.getXqipuSessionIndex(o.slug, s);
      const t4 = performance.now();
      console.log(JSON.stringify({ importMs: t1 - t0, buildMs: t2 - t1, items, xqipuMs: t4 - t3 }));
    `),
  );
}
console.log(`Cold build of all 32 indexes and the series index (median of ${RUNS} fresh processes):`);
console.log(`  module load (with the compiled sources): ${median(cold.map((c) => c.importMs)).toFixed(1)} ms`);
console.log(
  `  expand + normalise + reading order:      ${median(cold.map((c) => c.buildMs)).toFixed(2)} ms for ${cold[0].items} items`,
);
console.log(
  `  opening collection, 130 session records: ${median(cold.map((c) => c.xqipuMs)).toFixed(2)} ms (module load included)`,
);

// 2. Size of each book's compiled source, against the data shape it expands to.
const sizes = inFreshProcess(`
  const { BOOK_INDEX_SOURCES } = await load('./web/content/generated/bookIndexSources.ts');
  const { expandIndexSource } = await load('./web/content/bookIndexData.ts');
  const rows = Object.entries(BOOK_INDEX_SOURCES).map(([k, s]) => [k, JSON.stringify(s).length, JSON.stringify(expandIndexSource(s).data).length]);
  console.log(JSON.stringify(rows));
`);
console.log('\nCompiled index data per book (bytes in the page; the expanded data shape for comparison):');
let compiled = 0;
let expanded = 0;
for (const [key, c, e] of sizes) {
  compiled += c;
  expanded += e;
  console.log(`  ${key.padEnd(32)} ${String(c).padStart(6)} B   (expanded ${kb(e)})`);
}
console.log(`  ${'all 32'.padEnd(32)} ${kb(compiled).padStart(8)}   (expanded ${kb(expanded)})`);

// 3. What the registry, catalogue, collection and overlay code add when a first
//    screen imports them: minified, the overlay pieces left out (they load lazily).
let added = null;
try {
  const dir = path.join(REPO, 'build', 'bench-registry');
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const entry = path.join(dir, 'entry.ts');
  fs.writeFileSync(
    entry,
    [
      'bookRegistry',
      'libraryCatalog',
      'xqipuData',
      'catalogOverlays',
      'commentOverlays',
      'itemLocationLabels',
      'useOverlays',
    ]
      .map((m) => `export * from '../../web/content/${m}';`)
      .join('\n'),
  );
  const meta = path.join(dir, 'meta.json');
  execFileSync(path.join(REPO, 'node_modules', '.bin', 'esbuild'), [
    entry,
    '--bundle',
    '--minify',
    '--splitting',
    '--format=esm',
    '--platform=browser',
    '--external:react',
    '--external:react-*',
    '--external:i18next',
    '--external:expo-*',
    '--external:zustand',
    `--metafile=${meta}`,
    `--outdir=${path.join(dir, 'out')}`,
    '--log-level=error',
  ]);
  const outputs = JSON.parse(fs.readFileSync(meta, 'utf8')).outputs;
  const main = Object.values(outputs).find((o) => o.entryPoint?.endsWith('bench-registry/entry.ts'));
  // What the first screen would carry: the entry chunk and the chunks it imports statically,
  // counting only the content modules (the rest is in the page already).
  const seen = new Set();
  const walk = (o) => {
    for (const [file, v] of Object.entries(o.inputs))
      if (file.startsWith('web/content/')) added = (added ?? 0) + v.bytesInOutput;
    for (const i of o.imports)
      if (i.kind === 'import-statement' && !seen.has(i.path)) {
        seen.add(i.path);
        if (outputs[i.path]) walk(outputs[i.path]);
      }
  };
  walk(main);
  fs.rmSync(dir, { recursive: true, force: true });
} catch (e) {
  console.log(`\n(esbuild not available: ${e.message.split('\n')[0]})`);
}

// 4. The built page, when there is one.
const jsDir = path.join(REPO, 'dist', '_expo', 'static', 'js', 'web');
if (fs.existsSync(jsDir)) {
  const files = fs.readdirSync(jsDir).filter((f) => f.endsWith('.js'));
  const entryFile = files.find((f) => f.startsWith('entry-'));
  const entrySize = entryFile ? fs.statSync(path.join(jsDir, entryFile)).size : 0;
  const pieces = [];
  for (const f of files) {
    const text = fs.readFileSync(path.join(jsDir, f), 'utf8');
    const titles = (text.match(/"book\.title"/g) ?? []).length;
    if (titles > 0) pieces.push({ f, titles, size: text.length });
  }
  const entryText = entryFile ? fs.readFileSync(path.join(jsDir, entryFile), 'utf8') : '';
  console.log(`\nBuilt page (dist/): first-screen bundle ${entryFile} ${kb(entrySize)}`);
  console.log(
    `  index data inside it: ${entryText.includes('noIndexInGroup') ? 'yes' : 'no (no first-screen module imports the registry)'}`,
  );
  if (added !== null)
    console.log(
      `  registry, catalogue, collection and overlay code if imported there: ${kb(added)} = ${((100 * added) / entrySize).toFixed(1)}% (target: at most 10%)`,
    );
  if (pieces.length) {
    const s = pieces.map((p) => p.size);
    console.log(
      `  overlay pieces: ${pieces.length} files, ${kb(Math.min(...s))} to ${kb(Math.max(...s))} (median ${kb(median(s))})`,
    );
    const shared = pieces.filter((p) => p.titles > 1);
    console.log(
      `  pieces holding more than one book's overlay: ${shared.length}${shared.length ? ` (${shared.map((p) => p.f).join(', ')})` : ''}`,
    );
  } else {
    console.log('  overlay pieces: none in this build (nothing imports the overlays yet)');
  }
} else if (added !== null) {
  console.log(
    `\nRegistry, catalogue, collection and overlay code, minified: ${kb(added)} (build the page for the share of the first-screen bundle)`,
  );
}

// 5. One overlay piece loaded cold (the largest book, in English).
const load = [];
for (let i = 0; i < RUNS; i++) {
  load.push(
    inFreshProcess(`
      const { CATALOG_OVERLAY_PIECES } = await load('./web/content/generated/overlayPieces.ts');
      const { loadCatalogOverlay } = await load('./web/content/catalogOverlays.ts');
      const t0 = performance.now();
      const o = await loadCatalogOverlay('sat-pha:sha-zhao-da-quan', 'en');
      const t1 = performance.now();
      await loadCatalogOverlay('sat-pha:sha-zhao-da-quan', 'en');
      const t2 = performance.now();
      console.log(JSON.stringify({ cold: t1 - t0, cached: t2 - t1, keys: Object.keys(o).length }));
    `),
  );
}
console.log(`\nOne overlay piece ("sat-pha:sha-zhao-da-quan", en, ${load[0].keys} keys), median of ${RUNS}:`);
console.log(
  `  first load ${median(load.map((l) => l.cold)).toFixed(1)} ms (module compile under node), cached ${median(load.map((l) => l.cached)).toFixed(3)} ms`,
);
