// The drawn artwork against what the page relies on: registered sizes, grid
// points on the drawn intersections, pieces transparent outside their disc,
// and the page's skin list naming exactly the files the generator draws.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { resolve } from 'node:path';
import {
  BOARD_IMAGE_SIZE,
  BOARD_SKIN_ENTRIES,
  BOARD_THUMB_SIZE,
  CJK_FONT_PATH,
  MOVE_SOUND_PATHS,
  PIECE_FILE_NAMES,
  PIECE_IMAGE_SIZE,
  PIECE_SKIN_IDS,
  PIECE_THUMB_SIZE,
  pieceImagePath,
  thumbPath,
  WOOD_OAK_PATH,
  WOOD_OAK_SIZE,
} from '../../web/board/skinCatalog';
import type { PieceType } from '../../web/xiangqi/board';
import { relativeLuminance } from '../../web/platform/contrast';
import { WOOD_TEXTURE_TONES } from '../../web/platform/theme';

type Rgb = [number, number, number];
type Report = {
  files: Record<string, [number, number]>;
  problems: string[];
  riverText: Record<string, boolean>;
  woodTones: { darkest: Rgb; lightest: Rgb };
};

// Drawing is skipped when the artwork is up to date, so this is quick after a build.
const ROOT = resolve(__dirname, '../..');
execFileSync('bash', ['scripts/generate-artwork.sh'], { cwd: ROOT, stdio: 'ignore' });
const report: Report = JSON.parse(
  execFileSync('/usr/bin/python3', ['scripts/artwork/check.py'], { cwd: ROOT, encoding: 'utf8', maxBuffer: 1 << 24 }),
);

test('the artwork passes its checks: grid points on the drawn lines, discs with clean edges', () => {
  assert.deepEqual(report.problems, []);
});

test('every registered image exists with its registered size', () => {
  const expected: Record<string, [number, number]> = {};
  for (const b of BOARD_SKIN_ENTRIES) expected[b.path] = [BOARD_IMAGE_SIZE.width, BOARD_IMAGE_SIZE.height];
  for (const id of PIECE_SKIN_IDS)
    for (const side of ['red', 'black'] as const)
      for (const type of Object.keys(PIECE_FILE_NAMES) as PieceType[])
        expected[pieceImagePath(id, side, type)] = [PIECE_IMAGE_SIZE.width, PIECE_IMAGE_SIZE.height];
  for (const b of BOARD_SKIN_ENTRIES) expected[thumbPath(b.path)] = [BOARD_THUMB_SIZE.width, BOARD_THUMB_SIZE.height];
  for (const id of PIECE_SKIN_IDS)
    for (const side of ['red', 'black'] as const)
      expected[thumbPath(pieceImagePath(id, side, 'Tg'))] = [PIECE_THUMB_SIZE.width, PIECE_THUMB_SIZE.height];
  expected[WOOD_OAK_PATH] = [WOOD_OAK_SIZE.width, WOOD_OAK_SIZE.height];
  assert.equal(Object.keys(expected).length, 37 + 24 * 14 + 1 + 37 + 24 * 2);
  const drawn = Object.fromEntries(Object.entries(report.files).filter(([p]) => p.startsWith('images/')));
  assert.deepEqual(drawn, expected);
  for (const p of [...Object.values(MOVE_SOUND_PATHS), CJK_FONT_PATH]) assert.ok(report.files[p], p);
});

test('the river inscription flag of each skin matches its image', () => {
  assert.deepEqual(report.riverText, Object.fromEntries(BOARD_SKIN_ENTRIES.map((b) => [b.id, b.riverText])));
});

test('the wood texture stays within the tones that texts on it are measured against', () => {
  const { darkest, lightest } = report.woodTones;
  assert.ok(
    relativeLuminance(darkest) >= relativeLuminance(WOOD_TEXTURE_TONES.darkest),
    `the texture's darkest grain ${darkest} is darker than ${WOOD_TEXTURE_TONES.darkest}`,
  );
  assert.ok(
    relativeLuminance(lightest) <= relativeLuminance(WOOD_TEXTURE_TONES.lightest),
    `the texture's lightest grain ${lightest} is lighter than ${WOOD_TEXTURE_TONES.lightest}`,
  );
});
