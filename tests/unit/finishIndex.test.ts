import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { finishIndex } from '../../scripts/finish-index.mjs';

// The template as the export fills it: its style sheets before </head>, its
// scripts before </body>.
const TEMPLATE = readFileSync(new URL('../../public/index.html', import.meta.url), 'utf8');
const SCRIPTS = ['__expo-metro-runtime-1.js', '__common-2.js', 'entry-3.js'].map((n) => `/_expo/static/js/web/${n}`);
const SHEETS: Record<string, string> = {
  '/_expo/static/css/global-1.css': 'html,body{margin:0}',
  '/_expo/static/css/style-2.css': '.cropper{cursor:move}',
};
const exported = (html: string, scripts = SCRIPTS) =>
  html
    .replace(
      '</head>',
      `${Object.keys(SHEETS)
        .map((h) => `<link rel="preload" href="${h}" as="style">\n<link rel="stylesheet" href="${h}">`)
        .join('')}</head>`,
    )
    .replace('</body>', `${scripts.map((s) => `<script src="${s}" defer></script>`).join('')}\n</body>`);
const WOOD = `wood-oak.${'0123456789abcdef'.repeat(2)}.jpg`;
const readStyle = (href: string) => SHEETS[href];

// Chunks as the export writes them: modules defined with their ids and the ids they use.
const CHUNKS: Record<string, string> = {
  '__common-2.js': '__d(function(g,r,i,a,m,e,d){},7,[]);\n__d(function(g,r,i,a,m,e,d){r(d[0])},8,[7]);',
  'entry-3.js': '__d(function(g,r,i,a,m,e,d){},0,[1]);',
  'play-4.js': '__d(function(g,r,i,a,m,e,d){r(d[0]);r(d[1])},9,[1,8]);',
  'en-5.js': '__d(function(g,r,i,a,m,e,d){m.exports={a:"b"}},11,[]);',
  'home-6.js': '__d(function(g,r,i,a,m,e,d){r(d[0])},12,[1]);\n__d(function(g,r,i,a,m,e,d){},13,[]);',
};
const chunks = { names: [...Object.keys(CHUNKS), 'entry-3.js.map'], read: (n: string) => CHUNKS[n] };

test('the first frame names the exported wood photograph, and the page scripts stay deferred after boot.js', () => {
  const html = finishIndex(exported(TEMPLATE), ['wood-oak.jpg', WOOD, 'other.png'], readStyle, chunks);
  const scripts = [...html.matchAll(/<script src="([^"]+)"( defer)?><\/script>/g)].map((m) => [m[1], !!m[2]]);
  // The shared chunk is left to the chunk loader; the page names it and the chunks that need none of it.
  assert.deepEqual(scripts, [
    ['/boot.js', false],
    ...SCRIPTS.filter((s) => !s.includes('__common')).map((s) => [s, true]),
  ]);
  assert.match(html, /<meta name="corvessa-shared-chunk" content="\/_expo\/static\/js\/web\/__common-2\.js">/);
  assert.match(html, /<meta name="corvessa-chunks-alone" content="entry-3\.js en-5\.js home-6\.js">/);
  assert.match(html, new RegExp(`url\\("/assets/assets/images/${WOOD.replaceAll('.', '\\.')}"\\)`));
  assert.doesNotMatch(html, /__BOOT_WOOD_IMAGE__/);
  // The frame React replaces sits inside the root element.
  assert.match(html, /<div id="root"><div class="boot-frame" data-testid="boot.frame">/);
  // The style sheets are in the page: the first frame waits for no request but boot.js.
  assert.doesNotMatch(html, /<link[^>]*\.css/);
  for (const [href, css] of Object.entries(SHEETS))
    assert.ok(html.includes(`<style data-href="${href}">${css}</style>`));
});

test('an export that does not fit the template stops the build', () => {
  const cases: [string, string, string[], RegExp][] = [
    ['the default template', exported('<html><body><div id="root"></div></body></html>'), [WOOD], /not built from/],
    ['no boot script', exported(TEMPLATE.replace('<script src="/boot.js"></script>', '')), [WOOD], /boot\.js/],
    ['no wood photograph', exported(TEMPLATE), ['wood-oak.jpg'], /found 0/],
    ['two wood photographs', exported(TEMPLATE), [WOOD, WOOD.replace('0123', '3210')], /found 2/],
    ['scripts in another form', exported(TEMPLATE, []), [WOOD], /no page scripts/],
  ];
  for (const [what, html, files, error] of cases) {
    assert.throws(() => finishIndex(html, files, readStyle), error, what);
  }
  // A sheet whose text would close the style element early stays out.
  assert.throws(
    () => finishIndex(exported(TEMPLATE), [WOOD], () => 'a{}</style><script>'),
    /cannot be written into the page/,
  );
});
