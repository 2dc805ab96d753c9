// Finishes the exported index.html, whose template is public/index.html:
//   - the static first frame names the wood photograph by its exported, hashed
//     address, the one the page's own shell uses, so it is fetched and decoded
//     once;
//   - the style sheets (under 10 KB) are written into the page, so the first
//     frame waits for no request but boot.js;
//   - the export's shared script (the code two or more later chunks share) is
//     not loaded by the page itself: the first screen's code is all in the
//     entry script, and the page's chunk loader loads the shared script beside
//     the first chunk that needs it (web/shell/sharedChunk.ts). The page names
//     it, and the chunks that need nothing of it, in two meta elements.
//   node scripts/finish-index.mjs dist
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const WOOD_PLACEHOLDER = '__BOOT_WOOD_IMAGE__';
const WOOD_FOLDER = 'assets/assets/images';
const WOOD_FILE = /^wood-oak\.[0-9a-f]{32}\.jpg$/;
// The form the export writes its script tags in.
const PAGE_SCRIPT = /<script src="\/_expo\/static\/js\/[^"]+\.js" defer><\/script>/;
// ...and its style sheets: a preload and the sheet itself.
const STYLE_SHEET =
  /<link rel="preload" href="(\/_expo\/static\/css\/[^"]+\.css)" as="style">\s*<link rel="stylesheet" href="\1">/g;
const SHARED_SCRIPT = /<script src="(\/_expo\/static\/js\/web\/(__common-[^"/]+\.js))" defer><\/script>/;
// The end of each module the export defines: its id and the ids it uses.
const MODULE_END = /\},(\d+),\[([\d,]*)\]\);/g;

/** The module ids a chunk's text defines, and the ids its modules use. */
export function chunkModules(text) {
  const defined = new Set();
  const used = new Set();
  for (const m of text.matchAll(MODULE_END)) {
    defined.add(m[1]);
    for (const id of m[2].split(',')) if (id) used.add(id);
  }
  return { defined, used };
}

/** The names of the chunks that use no module the shared chunk defines. */
export function chunksAlone(sharedText, chunkNames, readChunk) {
  const { defined } = chunkModules(sharedText);
  return chunkNames.filter((name) => {
    const { used } = chunkModules(readChunk(name));
    return ![...used].some((id) => defined.has(id));
  });
}

/**
 * The finished index text; throws when the template or the export is not as
 * expected. `readStyle` gives the text of an exported style sheet by its
 * address; `chunks` names the exported script chunks (file names) and reads one.
 * @param {{names: string[], read: (name: string) => string}} [chunks]
 */
export function finishIndex(html, woodFiles, readStyle, chunks = { names: [], read: () => '' }) {
  if (!html.includes(WOOD_PLACEHOLDER)) {
    throw new Error(`index.html has no ${WOOD_PLACEHOLDER}: not built from public/index.html`);
  }
  if (!html.includes('<script src="/boot.js"></script>')) throw new Error('index.html does not load /boot.js');
  const wood = woodFiles.filter((n) => WOOD_FILE.test(n));
  if (wood.length !== 1) throw new Error(`expected one exported wood-oak photograph, found ${wood.length}`);
  if (!PAGE_SCRIPT.test(html)) throw new Error('index.html has no page scripts');
  // A style sheet's text must not end the style element early.
  const inline = (href) => {
    const css = readStyle(href);
    if (/<\/style/i.test(css)) throw new Error(`${href} cannot be written into the page`);
    return `<style data-href="${href}">${css}</style>`;
  };
  let page = html
    .replace(STYLE_SHEET, (_all, href) => inline(href))
    .replaceAll(WOOD_PLACEHOLDER, `/${WOOD_FOLDER}/${wood[0]}`);
  const shared = SHARED_SCRIPT.exec(page);
  if (shared) {
    const [tag, address, name] = shared;
    const others = chunks.names.filter((n) => n !== name && n.endsWith('.js'));
    const alone = chunksAlone(chunks.read(name), others, chunks.read);
    page = page
      .replace(tag, '')
      .replace(
        '</head>',
        `<meta name="corvessa-shared-chunk" content="${address}">` +
          `<meta name="corvessa-chunks-alone" content="${alone.join(' ')}"></head>`,
      );
  }
  return page;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dist = process.argv[2];
  if (!dist) {
    console.error('usage: finish-index.mjs <export folder>');
    process.exit(2);
  }
  const index = join(dist, 'index.html');
  const folder = join(dist, WOOD_FOLDER);
  const files = existsSync(folder) ? readdirSync(folder) : [];
  const readStyle = (href) => readFileSync(join(dist, href), 'utf8');
  const jsFolder = join(dist, '_expo', 'static', 'js', 'web');
  const chunks = {
    names: existsSync(jsFolder) ? readdirSync(jsFolder) : [],
    read: (name) => readFileSync(join(jsFolder, name), 'utf8'),
  };
  writeFileSync(index, finishIndex(readFileSync(index, 'utf8'), files, readStyle, chunks));
}
