import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { readerFixtureFiles, readerNarrationEntries } from '../../scripts/reader-fixture-content';
import { countHalfMoves } from '../../web/xiangqi/lineTree';
import type { Cuc } from '../../web/xiangqi/cuc';

const FIXTURES = path.join(process.cwd(), 'tools', 'content-origin', 'fixtures');

test('the reader’s sample content on the origin is what the test items build', () => {
  for (const [rel, text] of readerFixtureFiles()) {
    assert.equal(
      fs.readFileSync(path.join(FIXTURES, rel), 'utf8'),
      text,
      `${rel}: run node --import tsx scripts/reader-fixture-content.ts`,
    );
    if (/bai-\d+\.json$/.test(rel)) assert.ok(countHalfMoves((JSON.parse(text) as Cuc).mainline.moves) > 0, rel);
  }
  const narration = path.join(FIXTURES, 'tts', 'narration.json');
  if (fs.existsSync(narration)) {
    const listed = JSON.parse(fs.readFileSync(narration, 'utf8')) as unknown[];
    for (const entry of readerNarrationEntries())
      assert.ok(
        listed.some((e) => JSON.stringify(e) === JSON.stringify(entry)),
        entry.text,
      );
  }
});
