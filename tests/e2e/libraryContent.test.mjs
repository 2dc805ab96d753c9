// The library's own content in the real application, served by the local
// origin: item 1 of every mating, endgame and middlegame book opens in the
// reader, two puzzles are solved in the trainer by playing their verified
// solutions, an opening game plays to its end, and the annotated samples open. Screenshots land
// in build/screenshots/library-content.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { byId, clickSquare, waitUntil } from './page.mjs';
import { startContentOrigin } from '../../tools/content-origin/origin.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SHOTS = join(ROOT, 'build', 'screenshots', 'library-content');
const ORIGIN = process.env.CORVESSA_CONTENT_ORIGIN || 'https://localhost:47443';
const ORIGIN_PORT = Number(new URL(ORIGIN).port || 443);
const VI = JSON.parse(readFileSync(join(ROOT, 'assets/i18n/vi.json'), 'utf8'));
// The books whose puzzles the engine verified (content/verification/<book>.json).
const PUZZLE_BOOKS = readdirSync(join(ROOT, 'content', 'verification'))
  .filter((f) => f.endsWith('.json'))
  .map((f) => f.slice(0, -'.json'.length).replace(/__/g, ':'))
  .sort();

const segment = (key) => key.replace(':', '-');

function verification(bookKey) {
  const file = join(ROOT, 'content', 'verification', `${bookKey.replace(/:/g, '__')}.json`);
  return JSON.parse(readFileSync(file, 'utf8')).items;
}

function dictText(key) {
  return key.split('.').reduce((o, k) => o?.[k], VI.ui);
}

async function shot(page, name) {
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

async function waitReader(page, what) {
  try {
    await waitUntil(
      page,
      () =>
        /#\d+\/\d+$/.test(document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label') ?? ''),
      null,
      what,
      30000,
    );
  } catch (e) {
    await shot(page, `failed-${what.replace(/[^a-z0-9]+/gi, '-')}`).catch(() => {});
    throw e;
  }
}

async function bannerText(page) {
  return page.evaluate(() => document.querySelector('[data-testid="solve.bannerText"]')?.textContent ?? '');
}

test('the library content opens and its puzzles can be solved', { timeout: 300000 }, async (t) => {
  mkdirSync(SHOTS, { recursive: true });
  const origin = await startContentOrigin({ port: ORIGIN_PORT });
  t.after(() => origin.stop());
  const { home } = seedProfile('corvessa-library-content-', { locale: 'vi' });
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const app = await launchApp({ home, env: { CORVESSA_CA_FILE: origin.caFile } });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1200, height: 820 }).catch(() => {});

    await t.test('item 1 of every mating, endgame and middlegame book opens in the reader', async () => {
      for (const key of PUZZLE_BOOKS) {
        await page.goto(`corvessa://app/book/${segment(key)}/1`);
        await waitReader(page, `${key} item 1 in the reader`);
        const status = await page.evaluate(() =>
          document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label'),
        );
        assert.match(status, /#0\/[1-9]\d*$/, `${key}: a line with moves`);
        if (key === 'sat-pha:lien-tuong-sat' || key === 'shi-yong-can-ju-1' || key === 'zhong-ju-miao-shou-300') {
          await page.keyboard.press('End');
          await shot(page, `reader-${segment(key)}-1`);
        }
      }
    });

    for (const key of ['sat-pha:lien-tuong-sat', 'jian-yi-sheng-shi']) {
      await t.test(`a puzzle of ${key} is solved by playing its verified solution`, async () => {
        const items = verification(key);
        const [id, v] = Object.entries(items)
          .map(([k, x]) => [Number(k), x])
          .sort((a, b) => a[0] - b[0])
          .find(([, x]) => x.forks === 0);
        await page.goto(`corvessa://app/book/${segment(key)}/${id}/solve`);
        await byId(page, 'solve.banner').waitFor({ timeout: 30000 });
        for (let i = 0; i < v.mainLine.length; i += 2) {
          await waitUntil(
            page,
            (turn) => document.querySelector('[data-testid="solve.bannerText"]')?.textContent?.endsWith(turn),
            dictText('solve.yourTurn'),
            `the solver's turn before move ${i / 2 + 1}`,
            20000,
          );
          const uci = v.mainLine[i];
          await clickSquare(page, uci.slice(0, 2));
          await clickSquare(page, uci.slice(2, 4));
        }
        await waitUntil(
          page,
          (want) => document.querySelector('[data-testid="solve.bannerText"]')?.textContent === want,
          dictText('solve.solved'),
          `${key} ${id} solved`,
          20000,
        );
        assert.equal(await bannerText(page), dictText('solve.solved'));
        await shot(page, `solved-${segment(key)}-${id}`);
      });
    }

    await t.test('an opening game plays to its result', async () => {
      await page.goto('corvessa://app/xqipu/trung-phao-ju/1/1');
      await waitReader(page, 'an opening game');
      await page.keyboard.press('End');
      await shot(page, 'opening-trung-phao-ju-1');
      const status = await page.evaluate(() =>
        document.querySelector('[data-testid="reader.status"]')?.getAttribute('aria-label'),
      );
      const [, step, max] = /#(\d+)\/(\d+)$/.exec(status);
      assert.equal(step, max, 'at the end of the game');
      assert.ok(Number(max) > 20, `${max} half-moves`);
    });

    await t.test('the annotated samples open', async () => {
      const samples = JSON.parse(readFileSync(join(ROOT, 'content', 'samples.json'), 'utf8'));
      for (const s of samples) {
        await page.goto(`corvessa://app/book/${segment(s.bookKey)}/${s.id}`);
        await waitReader(page, `sample ${s.bookKey} ${s.id} (${s.shape})`);
      }
      await page.goto('corvessa://app/book/fan-gong-ma-zhuan-ji/6');
      await waitReader(page, 'the sample with notes');
      await page.keyboard.press('ArrowRight');
      await byId(page, 'reader.comment.text').waitFor();
      assert.equal(await byId(page, 'reader.comment.text').textContent(), 'Đỏ khai cuộc bằng Pháo đầu.');
      await shot(page, 'sample-notes');
    });
  } finally {
    await app.close();
  }
});
