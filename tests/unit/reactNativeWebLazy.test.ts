import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

const repoRoot = resolve(__dirname, '../..');
const LAZY_INDEX = resolve(repoRoot, 'scripts/metro/reactNativeWebLazy.js');

/** The index loaded with a require that records what it is asked for and answers `{ default: <name> }`. */
function loadLazyIndex() {
  const asked: string[] = [];
  const fakeRequire = (name: string) => {
    asked.push(name);
    return { default: `module ${name}` };
  };
  const exports: Record<string, unknown> = {};
  new Function('exports', 'require', readFileSync(LAZY_INDEX, 'utf8'))(exports, fakeRequire);
  return { exports, asked };
}

test("the lazy index offers exactly react-native-web's exports, each from the module the real index takes it from", () => {
  const real = readFileSync(resolve(repoRoot, 'node_modules/react-native-web/dist/index.js'), 'utf8');
  const realExports = new Map(
    [...real.matchAll(/export \{ default as (\w+) \} from '\.\/exports\/(\w+)';/g)].map((m) => [m[1]!, m[2]!]),
  );
  // Every export line of the real index is of that one form.
  assert.equal(realExports.size, (real.match(/^export /gm) ?? []).length);
  const { exports } = loadLazyIndex();
  assert.deepEqual(Object.keys(exports).sort(), [...realExports.keys()].sort());
  for (const [name, file] of realExports)
    assert.equal(exports[name], `module react-native-web/dist/exports/${file}`, name);
});

test('a module behind the lazy index is required only when its export is first read', () => {
  const { exports, asked } = loadLazyIndex();
  assert.deepEqual(asked, [], 'nothing at load');
  assert.equal(exports.__esModule, true);
  assert.equal(exports.View, 'module react-native-web/dist/exports/View');
  assert.deepEqual(asked, ['react-native-web/dist/exports/View']);
  assert.equal(exports.StyleSheet, 'module react-native-web/dist/exports/StyleSheet');
  assert.deepEqual(asked, ['react-native-web/dist/exports/View', 'react-native-web/dist/exports/StyleSheet']);
});

test('the bundler sends the react-native index names to the lazy index on the web only, with requires inlined', async () => {
  const config = require(resolve(repoRoot, 'metro.config.js'));
  const passed: string[] = [];
  const context = {
    resolveRequest: (_ctx: unknown, name: string, platform: string) => {
      passed.push(`${platform}:${name}`);
      return { type: 'sourceFile', filePath: `/resolved/${name}` };
    },
  };
  const cases: [string, string, string][] = [
    ['react-native', 'web', LAZY_INDEX],
    ['react-native-web', 'web', LAZY_INDEX],
    ['react-native-web/dist/index', 'web', LAZY_INDEX],
    ['react-native-web/dist/exports/View', 'web', '/resolved/react-native-web/dist/exports/View'],
    ['react-native-svg', 'web', '/resolved/react-native-svg'],
    ['react-native', 'ios', '/resolved/react-native'],
  ];
  for (const [name, platform, file] of cases)
    assert.equal(config.resolver.resolveRequest(context, name, platform).filePath, file, `${platform}:${name}`);
  assert.deepEqual(passed, ['web:react-native-web/dist/exports/View', 'web:react-native-svg', 'ios:react-native']);
  const options = await config.transformer.getTransformOptions(
    [],
    { dev: false, hot: false, platform: 'web' },
    () => [],
  );
  assert.equal(options.transform.inlineRequires, true);
});
