import test from 'node:test';
import assert from 'node:assert/strict';
import { resolve } from 'node:path';

const repoRoot = resolve(__dirname, '../..');

test('the bundler inlines requires, keeping the rest of its transform options', async () => {
  const config = require(resolve(repoRoot, 'metro.config.js'));
  const options = await config.transformer.getTransformOptions(
    [],
    { dev: false, hot: false, platform: 'web' },
    () => [],
  );
  assert.equal(options.transform.inlineRequires, true);
  assert.equal(options.transform.experimentalImportSupport, true);
});
