// Finishes the exported index.html, whose template is public/index.html:
//   - the static first frame names the wood photograph by its exported, hashed
//     address, the one the page's own shell uses, so it is fetched and decoded
//     once;
//   - the style sheets (under 10 KB) are written into the page, so the first
//     frame waits for no request but boot.js.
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

/**
 * The finished index text; throws when the template or the export is not as
 * expected. `readStyle` gives the text of an exported style sheet by its address.
 */
export function finishIndex(html, woodFiles, readStyle) {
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
  return html
    .replace(STYLE_SHEET, (_all, href) => inline(href))
    .replaceAll(WOOD_PLACEHOLDER, `/${WOOD_FOLDER}/${wood[0]}`);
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
  writeFileSync(index, finishIndex(readFileSync(index, 'utf8'), files, readStyle));
}
