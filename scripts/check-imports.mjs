// Checks the page's import rule: each area of web/ imports only from the areas
// below it (see ARCHITECTURE.md), nothing imports routes/, the rules core stays
// free of React, the bridge and stores, the board reads only the rules core's
// types, and only web/engine writes text in the engine's own protocol.
// Prints each breach as "file: what" and exits 1 when there is any.
//   node scripts/check-imports.mjs [root]
import { readFileSync, readdirSync, statSync, existsSync } from 'node:fs';
import { join, relative, resolve, dirname, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

// Which areas each area may import from (besides itself). Any web/ folder not
// named here is a product area.
const PLATFORM = 'platform';
const SHELL = 'shell';
const ALLOWED = {
  [PLATFORM]: [],
  xiangqi: [],
  board: [PLATFORM, 'xiangqi'],
  engine: [PLATFORM, 'xiangqi'],
};
// Packages the rules core must not reach: it runs anywhere, with no screen and no storage.
const XIANGQI_FORBIDDEN_PACKAGES =
  /^(react|react-native|react-dom|react-i18next|zustand|expo|expo-[\w-]+|@expo\/[\w-]+|firebase)(\/|$)/;
// Board modules that still compute from the rules core: the move sound needs
// check and mate, the choice arrows print a line's label.
const BOARD_RULE_USERS = new Set(['web/board/moveFeedbackKind.ts', 'web/board/ChoiceArrows.tsx']);
// The start of every command line the engine understands, as a string literal.
const UCI_TEXT =
  /(['"`])(uci|isready|ucinewgame|stop|quit|ponderhit|(go|position|setoption|debug|register)\s[^'"`]*)\1/;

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
  if (parts[0] === 'web' && parts.length > 2) return parts[1];
  if (parts[0] === 'routes') return 'routes';
  if (parts[0] === 'tests') return 'tests';
  return null;
}

function mayImport(from, to) {
  if (from === to) return true;
  if (from === 'routes' || from === SHELL) return true;
  if (ALLOWED[from]) return ALLOWED[from].includes(to);
  // a product area: the floors below and other product areas, never the shell
  return to !== SHELL && to !== 'routes';
}

/** Every breach of the import rule under `root`, as "path: what" lines. */
export function importBreaches(root) {
  const breaches = [];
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
      if (to === 'routes') breaches.push(`${rel}: imports routes/ (${spec})`);
      else if (to === 'tests') {
        if (!isTest) breaches.push(`${rel}: imports test code (${spec})`);
      } else if (to !== null && from !== null && !mayImport(from, to)) {
        breaches.push(`${rel}: ${from} imports ${to} (${spec})`);
      } else if (from === 'board' && to === 'xiangqi' && !typeOnly && !isTest && !BOARD_RULE_USERS.has(rel)) {
        breaches.push(`${rel}: board imports rules beyond types (${spec})`);
      }
    }
    if (from !== 'engine' && !isTest) {
      const lines = text.split('\n');
      for (const [i, line] of lines.entries()) {
        if (UCI_TEXT.test(line)) breaches.push(`${rel}:${i + 1}: writes engine protocol text outside web/engine`);
      }
    }
  }
  return breaches;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = resolve(process.argv[2] ?? join(here, '..'));
  const breaches = importBreaches(root);
  for (const b of breaches) console.error(b);
  if (breaches.length) {
    console.error(`${breaches.length} import rule breach(es); see ARCHITECTURE.md`);
    process.exit(1);
  }
  console.log('import rule holds');
}
