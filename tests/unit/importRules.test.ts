import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { areaGraph, graphMatrix, importBreaches, importsAgainstOrder } from '../../scripts/check-imports.mjs';

const repoRoot = resolve(__dirname, '../..');

function treeWith(files: Record<string, string>): string {
  const root = mkdtempSync(join(tmpdir(), 'imports-'));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
  return root;
}

test('the page keeps its import rule', () => {
  assert.deepEqual(importBreaches(repoRoot), []);
});

test('each kind of upward or forbidden import is reported', () => {
  const cases: [string, Record<string, string>, RegExp | null][] = [
    [
      'platform imports the shell',
      { 'web/platform/a.ts': "import { x } from '../shell/storeList';" },
      /platform imports shell/,
    ],
    [
      'platform imports a feature',
      { 'web/platform/a.ts': "import { y } from '../play/engineGame';" },
      /platform imports play/,
    ],
    [
      'platform loads a feature lazily',
      { 'web/platform/a.ts': "const m = import('../books/bookmarkStore');" },
      /platform imports books/,
    ],
    [
      'storage imports a feature',
      { 'web/platform/storage/a.ts': "export { z } from '../../history/playHistory';" },
      /platform imports history/,
    ],
    [
      'a feature imports the shell',
      { 'web/review/a.ts': "import { x } from '../shell/navigation';" },
      /review imports shell/,
    ],
    [
      'the engine imports a feature',
      { 'web/engine/a.ts': "import type { T } from '../play/hints';" },
      /engine imports play/,
    ],
    ['the rules core imports React', { 'web/xiangqi/a.ts': "import { useState } from 'react';" }, /imports react/],
    [
      'the rules core imports the bridge',
      { 'web/xiangqi/a.ts': "import { invoke } from '../platform/bridge';" },
      /xiangqi imports platform/,
    ],
    [
      'the rules core imports a store library',
      { 'web/xiangqi/a.ts': "import { create } from 'zustand';" },
      /imports zustand/,
    ],
    [
      'the board computes with the rules',
      { 'web/board/a.ts': "import { legalMovesFor } from '../xiangqi/moves';" },
      /board imports rules beyond types/,
    ],
    ['anything imports routes/', { 'web/shell/a.ts': "import x from '../../routes/play';" }, /imports routes/],
    [
      'page code imports test helpers',
      { 'web/books/a.ts': "import { r } from '../../tests/components/renderWeb';" },
      /imports test code/,
    ],
    [
      'engine text written outside the engine',
      { 'web/review/a.ts': "link.send('isready');" },
      /writes engine protocol text/,
    ],
    [
      'a search command built outside the engine',
      // biome-ignore lint/suspicious/noTemplateCurlyInString: the fixture is source text holding a template literal
      { 'web/play/a.ts': 'send(`go depth ${d}`);' },
      /writes engine protocol text/,
    ],
    [
      'the content floor imports a screen area',
      { 'web/content/a.ts': "import { HomeScreen } from '../books/HomeScreen';" },
      /content imports books/,
    ],
    [
      'the content floor reaches the engine',
      { 'web/content/a.ts': "import { e } from '../engine/engineClient';" },
      /content imports engine/,
    ],
    [
      'an area imports one above it in the order',
      { 'web/play/a.ts': "import { usePlayHistoryStore } from '../history/store';" },
      /play imports history/,
    ],
    ['an area index imported from below', { 'web/board/a.ts': "import { x } from '../play';" }, /board imports play/],
    ['a folder outside the order', { 'web/extras/a.ts': 'export const x = 1;' }, /web\/extras has no place/],
    [
      'a module names a host command',
      { 'src/kv/kv.cpp': 'table.add("kv_get", Runs::Blocking, f);', 'web/books/a.ts': "invoke('kv_get', {});" },
      /names host command or event kv_get/,
    ],
    [
      'a module names a host event',
      { 'src/a/a.cpp': 'emit(events, "a:progress", p);', 'web/books/a.ts': "listen('a:progress', f);" },
      /names host command or event a:progress/,
    ],
    ['a page module past the line limit', { 'web/review/a.ts': 'x;\n'.repeat(700) }, /700 lines, over/],
    ['a screen writes its own colour', { 'web/books/a.tsx': "const DUE = '#e67e22';" }, /writes a colour outside/],
    ['the rules core writes a colour', { 'web/xiangqi/a.ts': 'export const C = ["#fff"];' }, /writes a colour outside/],
    // what stays allowed
    ['the theme kit names a colour', { 'web/platform/colors.ts': "export const DUE = '#e67e22';" }, null],
    ['an area imports one below it', { 'web/history/a.ts': "import { p } from '../play/playHistory';" }, null],
    [
      'the host seam names the commands',
      { 'src/kv/kv.cpp': 'table.add("kv_get", Runs::Blocking, f);', 'web/platform/host/a.ts': "const c = 'kv_get';" },
      null,
    ],
    ['a module just under the line limit', { 'web/review/a.ts': 'x;\n'.repeat(699) }, null],
    ['the board reads rule types', { 'web/board/a.ts': "import type { Square } from '../xiangqi/board';" }, null],
    [
      'a feature uses every floor below',
      {
        'web/play/a.ts':
          "import '../platform/i18n';\nimport '../engine/x';\nimport '../board/y';\nimport '../xiangqi';",
      },
      null,
    ],
    ['the shell lists feature stores', { 'web/shell/a.ts': "import { s } from '../books/bookmarkStore';" }, null],
    ['the engine writes its own text', { 'web/engine/a.ts': "send('isready');" }, null],
    [
      'a test uses the shared test helpers',
      { 'web/books/a.test.tsx': "import { r } from '../../tests/components/renderWeb';" },
      null,
    ],
  ];
  for (const [name, files, expected] of cases) {
    const root = treeWith(files);
    try {
      const breaches: string[] = importBreaches(root);
      if (expected === null) assert.deepEqual(breaches, [], name);
      else {
        assert.equal(breaches.length, 1, `${name}: ${breaches.join('; ')}`);
        assert.match(breaches[0], expected, name);
      }
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  }
});

test('the area graph counts the imports that run up the order and marks them', () => {
  const root = treeWith({
    'web/play/a.ts': "import { h } from '../history/b';\nimport { c } from '../content/c';",
    'web/history/b.ts': "import { p } from '../play/a';\nimport type { P } from '../play/a';",
    'web/content/c.ts': 'export const c = 1;',
  });
  try {
    const graph = areaGraph(root);
    assert.deepEqual(graph, { play: { history: 1, content: 1 }, history: { play: 2 } });
    assert.equal(importsAgainstOrder(graph), 1);
    const playRow = graphMatrix(graph)
      .split('\n')
      .find((line: string) => line.startsWith('play'));
    assert.match(playRow ?? '', /1!/);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});
