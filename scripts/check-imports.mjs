// Checks the page's import rule: the areas of web/ stand in one order and each
// imports only from areas below it (see ARCHITECTURE.md), nothing imports
// routes/, the rules core stays free of React, the bridge and stores, the board
// reads only the rules core's types, only web/engine writes text in the
// engine's own protocol, and only web/platform/host names the host's commands.
// Prints each breach as "file: what", then the measures: the imports that run
// up the order and the largest page module. Exits 1 when there is any breach.
//   node scripts/check-imports.mjs [root]           the check and the measures
//   node scripts/check-imports.mjs --matrix [root]  area -> area import counts
//   node scripts/check-imports.mjs --dot [root]     the same graph in DOT
import { readFileSync, readdirSync, statSync, existsSync } from 'node:fs';
import { join, relative, resolve, dirname, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

const PLATFORM = 'platform';
const SHELL = 'shell';
// The areas of web/ from the bottom up. An area imports only from the areas
// before it; a new folder under web/ takes its place here before it can be used.
export const AREA_ORDER = [
  PLATFORM,
  'xiangqi',
  'board',
  'engine',
  'content',
  'recognition',
  'play',
  'history',
  'reader',
  'training',
  'workbench',
  'books',
  'review',
  SHELL,
];
// The floors, which reach only some of the areas below them.
const FLOOR_IMPORTS = {
  [PLATFORM]: [],
  xiangqi: [],
  board: [PLATFORM, 'xiangqi'],
  engine: [PLATFORM, 'xiangqi'],
  content: [PLATFORM, 'xiangqi'],
};
// A page module past this many lines holds more than one idea.
export const MODULE_LINE_LIMIT = 700;
// Modules over the limit that are being split; the list only shrinks.
const OVERSIZED = new Set([]);
// Folders whose modules a tool writes.
const GENERATED_DIR = 'generated';
// Packages the rules core must not reach: it runs anywhere, with no screen and no storage.
const XIANGQI_FORBIDDEN_PACKAGES =
  /^(react|react-native|react-dom|react-i18next|zustand|expo|expo-[\w-]+|@expo\/[\w-]+|firebase)(\/|$)/;
// Board modules that still compute from the rules core: the move sound needs
// check and mate, the choice labels print a line's label.
const BOARD_RULE_USERS = new Set(['web/board/moveFeedbackKind.ts', 'web/board/choiceLabels.ts']);
// The start of every command line the engine understands, as a string literal.
const UCI_TEXT =
  /(['"`])(uci|isready|ucinewgame|stop|quit|ponderhit|(go|position|setoption|debug|register)\s[^'"`]*)\1/;
// The theme kit's modules, the only ones that write a colour.
const THEME_FILES = new Set(['web/platform/theme.ts', 'web/platform/colors.ts', 'web/platform/boardPalette.ts']);
// A colour written as hex in a string: '#fff', '#1e8f4a', '#e67e2233'.
const HEX_COLOR = /(['"`])#(?:[0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})\1/;
// Where the page names the host's commands and events.
const HOST_SEAM = `web${sep}platform${sep}host${sep}`;

function sourceFiles(dir, out = []) {
  if (!existsSync(dir)) return out;
  for (const name of readdirSync(dir)) {
    if (name === 'node_modules') continue;
    const p = join(dir, name);
    if (statSync(p).isDirectory()) sourceFiles(p, out);
    else if (/\.(ts|tsx|js|mjs)$/.test(name)) out.push(p);
  }
  return out;
}

/** Every module path a file names: static, dynamic, re-exports, require and jest.mock. */
export function importedSpecifiers(text) {
  const specs = [];
  const patterns = [
    /\b(?:import|export)\s+(type\s+)?[^'";]*?\sfrom\s+['"]([^'"]+)['"]/g,
    /\bimport\s+['"]([^'"]+)['"]/g,
    /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g,
    /\brequire\(\s*['"]([^'"]+)['"]\s*\)/g,
    /\bjest\.mock\(\s*['"]([^'"]+)['"]/g,
  ];
  for (const [i, re] of patterns.entries()) {
    for (const m of text.matchAll(re)) {
      if (i === 0) specs.push({ spec: m[2], typeOnly: Boolean(m[1]) });
      else specs.push({ spec: m[1], typeOnly: false });
    }
  }
  return specs;
}

/** The area a repository path belongs to: a web/ folder name, 'routes', 'tests' or null. */
function areaOf(rel) {
  const parts = rel.split(sep);
  // web/<area>/..., or web/<area> itself when a module imports an area's index
  if (parts[0] === 'web' && (parts.length > 2 || (parts.length === 2 && !/\.\w+$/.test(parts[1])))) return parts[1];
  if (parts[0] === 'routes') return 'routes';
  if (parts[0] === 'tests') return 'tests';
  return null;
}

function mayImport(from, to) {
  if (from === to || from === 'routes') return true;
  if (FLOOR_IMPORTS[from]) return FLOOR_IMPORTS[from].includes(to);
  return AREA_ORDER.indexOf(to) < AREA_ORDER.indexOf(from);
}

/**
 * The command and event names the host registers: `table.add("name", ...)`
 * and `emit(..., "area:event", ...)` in src/<area>/, tests aside.
 */
export function hostRegistrations(root) {
  const commands = new Set();
  const events = new Set();
  const walk = (dir) => {
    if (!existsSync(dir)) return;
    for (const name of readdirSync(dir)) {
      const p = join(dir, name);
      if (statSync(p).isDirectory()) {
        if (name !== 'tests' && name !== 'test_support') walk(p);
      } else if (/\.(cpp|hpp)$/.test(name)) {
        const text = readFileSync(p, 'utf8');
        for (const m of text.matchAll(/\btable\.add\(\s*"([a-z0-9_]+)"/g)) commands.add(m[1]);
        for (const m of text.matchAll(/\bemit\([^;]*?"([a-z]+:[a-z0-9-]+)"/g)) events.add(m[1]);
      }
    }
  };
  walk(join(root, 'src'));
  return { commands: [...commands], events: [...events] };
}

/** Counts of imports from area to area under `root` (tests aside): { from: { to: n } }. */
export function areaGraph(root) {
  const graph = {};
  const files = sourceFiles(join(root, 'web'));
  for (const file of files) {
    const rel = relative(root, file);
    if (/\.test\.tsx?$/.test(file) || rel.split(sep).includes('testkit')) continue;
    const from = areaOf(rel);
    for (const { spec } of importedSpecifiers(readFileSync(file, 'utf8'))) {
      if (!spec.startsWith('.')) continue;
      const to = areaOf(relative(root, resolve(dirname(file), spec)));
      if (!from || !to || to === from || to === 'tests' || to === 'routes') continue;
      graph[from] ??= {};
      graph[from][to] = (graph[from][to] ?? 0) + 1;
    }
  }
  return graph;
}

/** The number of imports between areas that the order forbids. */
export function importsAgainstOrder(graph) {
  let n = 0;
  for (const [from, row] of Object.entries(graph))
    for (const [to, count] of Object.entries(row)) if (!mayImport(from, to)) n += count;
  return n;
}

/** The page modules by length, longest first (tests and generated modules aside). */
export function moduleSizes(root) {
  const files = [...sourceFiles(join(root, 'web')), ...sourceFiles(join(root, 'routes'))];
  return files
    .map((f) => relative(root, f))
    .filter((rel) => !/\.test\.tsx?$/.test(rel) && !rel.split(sep).includes(GENERATED_DIR))
    .filter((rel) => !rel.split(sep).includes('testkit'))
    .map((rel) => ({ path: rel, lines: readFileSync(join(root, rel), 'utf8').split('\n').length - 1 }))
    .sort((a, b) => b.lines - a.lines);
}

/** The area graph as a text matrix in the area order; a "!" marks an import running up. */
export function graphMatrix(graph) {
  const areas = AREA_ORDER.filter((a) => graph[a] || Object.values(graph).some((row) => row[a]));
  const width = Math.max(...areas.map((a) => a.length));
  const head = `${' '.repeat(width)} imports: ${areas.map((a) => a.slice(0, 5).padStart(6)).join('')}`;
  const rows = areas.map((from) => {
    const cells = areas.map((to) => {
      const n = graph[from]?.[to];
      if (!n) return '.'.padStart(6);
      return `${n}${mayImport(from, to) ? '' : '!'}`.padStart(6);
    });
    return `${from.padEnd(width)}          ${cells.join('')}`;
  });
  return [head, ...rows].join('\n');
}

/** The area graph in DOT, drawn bottom-up; an import running up is red. */
export function graphDot(graph) {
  const lines = ['digraph areas {', '  rankdir=BT;', '  node [shape=box];'];
  for (const a of AREA_ORDER) lines.push(`  "${a}";`);
  for (const [from, row] of Object.entries(graph))
    for (const [to, n] of Object.entries(row))
      lines.push(`  "${from}" -> "${to}" [label="${n}"${mayImport(from, to) ? '' : ', color=red'}];`);
  lines.push('}');
  return lines.join('\n');
}

/** Every breach of the import rule under `root`, as "path: what" lines. */
export function importBreaches(root) {
  const breaches = [];
  const hostNames = new Set(Object.values(hostRegistrations(root)).flat());
  const hostLiteral = /(['"`])([a-z0-9_]+(?::[a-z0-9-]+)?)\1/g;
  const files = [...sourceFiles(join(root, 'web')), ...sourceFiles(join(root, 'routes'))];
  for (const file of files) {
    const rel = relative(root, file);
    const from = areaOf(rel);
    const isTest = /\.test\.tsx?$/.test(file) || rel.split(sep).includes('testkit');
    const text = readFileSync(file, 'utf8');
    for (const { spec, typeOnly } of importedSpecifiers(text)) {
      if (!spec.startsWith('.')) {
        if (from === 'xiangqi' && XIANGQI_FORBIDDEN_PACKAGES.test(spec)) breaches.push(`${rel}: imports ${spec}`);
        continue;
      }
      const target = relative(root, resolve(dirname(file), spec));
      const to = areaOf(target);
      if (to !== null && to !== 'routes' && to !== 'tests' && !AREA_ORDER.includes(to)) {
        breaches.push(`${rel}: imports web/${to}, which has no place in the area order`);
      } else if (to === 'routes') breaches.push(`${rel}: imports routes/ (${spec})`);
      else if (to === 'tests') {
        if (!isTest) breaches.push(`${rel}: imports test code (${spec})`);
      } else if (to !== null && from !== null && !mayImport(from, to)) {
        breaches.push(`${rel}: ${from} imports ${to} (${spec})`);
      } else if (from === 'board' && to === 'xiangqi' && !typeOnly && !isTest && !BOARD_RULE_USERS.has(rel)) {
        breaches.push(`${rel}: board imports rules beyond types (${spec})`);
      }
    }
    if (from !== null && from !== 'routes' && !AREA_ORDER.includes(from)) {
      breaches.push(`${rel}: web/${from} has no place in the area order`);
    }
    if (!isTest) {
      const lines = text.split('\n');
      for (const [i, line] of lines.entries()) {
        if (
          HEX_COLOR.test(line) &&
          !THEME_FILES.has(rel.split(sep).join('/')) &&
          !rel.split(sep).includes(GENERATED_DIR)
        )
          breaches.push(`${rel}:${i + 1}: writes a colour outside the theme kit`);
        if (from !== 'engine' && UCI_TEXT.test(line))
          breaches.push(`${rel}:${i + 1}: writes engine protocol text outside web/engine`);
        if (!rel.startsWith(HOST_SEAM) && !/^\s*(\/\/|\/?\*)/.test(line))
          for (const m of line.matchAll(hostLiteral))
            if (hostNames.has(m[2]))
              breaches.push(`${rel}:${i + 1}: names host command or event ${m[2]} outside web/platform/host`);
      }
    }
  }
  for (const { path, lines } of moduleSizes(root)) {
    if (lines < MODULE_LINE_LIMIT) break;
    if (!OVERSIZED.has(path.split(sep).join('/')))
      breaches.push(`${path}: ${lines} lines, over the ${MODULE_LINE_LIMIT}-line limit for a page module`);
  }
  return breaches;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const view = args.find((a) => a === '--matrix' || a === '--dot');
  const root = resolve(args.find((a) => !a.startsWith('--')) ?? join(here, '..'));
  const graph = areaGraph(root);
  if (view === '--matrix') console.log(graphMatrix(graph));
  else if (view === '--dot') console.log(graphDot(graph));
  else {
    const breaches = importBreaches(root);
    for (const b of breaches) console.error(b);
    const largest = moduleSizes(root)[0];
    console.log(`imports between areas against the order: ${importsAgainstOrder(graph)}`);
    if (largest)
      console.log(`largest page module: ${largest.path} (${largest.lines} lines; limit ${MODULE_LINE_LIMIT})`);
    if (breaches.length) {
      console.error(`${breaches.length} import rule breach(es); see ARCHITECTURE.md`);
      process.exit(1);
    }
    console.log('import rule holds');
  }
}
