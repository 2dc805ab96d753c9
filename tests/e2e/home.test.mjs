// The home tab on the real program: its header and entry cards, the card's
// pressed look and its way to the play screen, the share button copying the
// download link, and the tab in both languages and themes down to the
// smallest window. Screenshots land in build/screenshots/home.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { waitUntil } from './page.mjs';

const SHOTS = join(process.cwd(), 'build', 'screenshots', 'home');
mkdirSync(SHOTS, { recursive: true });

const byTestId = (id) => `[data-testid="${id}"]`;
const PLAY = byTestId('home.entry.play');
const SHARE = byTestId('home.shareApp');

const isSelected = (id) => document.querySelector(`[data-testid="${id}"]`)?.getAttribute('aria-selected') === 'true';
const labelOf = ([selector, label]) => document.querySelector(selector)?.getAttribute('aria-label') === label;

async function shot(page, name) {
  await page.waitForTimeout(300); // let fonts and images settle for the picture
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

async function choose(page, segment) {
  await page.click(byTestId('aso.tab.explore'));
  await page.click(byTestId(segment));
  await waitUntil(page, isSelected, segment, segment);
  await page.click(byTestId('aso.tab.home'));
  await page.waitForSelector(PLAY);
}

/** The tab bar's tabs as boxes, and the home header's parts. */
const layout = (page) =>
  page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    };
    return {
      tabs: [...document.querySelectorAll('[data-testid^="aso.tab."]')].map(box),
      bar: box(document.querySelector('[data-testid="aso.tab.home"]').parentElement),
      width: document.documentElement.clientWidth,
      share: box(document.querySelector('[data-testid="home.shareApp"]')),
      card: box(document.querySelector('[data-testid="home.entry.play"]')),
    };
  });

test('the home tab', async (t) => {
  const { home } = seedProfile('corvessa-home-');
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const app = await launchApp({ home });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1100, height: 800 }).catch(() => {});
    await page.waitForSelector(PLAY, { timeout: 20000 });

    await t.test('header and the play card laid out as a row', async () => {
      for (const text of ['XIANGQI LIBRARY', 'Classic manuals — 4000+ problems, study lines and play vs engine']) {
        await page.getByText(text).first().waitFor();
      }
      assert.equal(
        await page.getAttribute(byTestId('aso.screen.home') + ' [aria-label="Replay button guide"]', 'role'),
        'button',
      );
      const cards = await page.$$eval('[data-testid^="home.entry."]', (els) =>
        els.map((e) => e.getAttribute('data-testid')),
      );
      assert.deepEqual(cards, [
        'home.entry.play',
        'home.entry.setup-board',
        'home.entry.add-book',
        'home.entry.saved-positions',
        'home.entry.review',
      ]);
      const card = await page.$eval(PLAY, (el) => ({
        direction: getComputedStyle(el).flexDirection,
        label: el.getAttribute('aria-label'),
        href: el.getAttribute('href'),
      }));
      assert.deepEqual(card, {
        direction: 'row',
        label: 'Play vs engine. Challenge the Pikafish engine on your device',
        href: '/play',
      });
      const { share } = await layout(page);
      assert.equal(share.right - share.left, 40);
      assert.equal(share.bottom - share.top, 40);
    });

    await t.test('a pressed card takes the accent border, and opens the play screen', async () => {
      const border = () => page.$eval(PLAY, (el) => getComputedStyle(el).borderTopColor);
      const resting = await border();
      const b = await page.locator(PLAY).boundingBox();
      await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
      await page.mouse.down();
      await waitUntil(
        page,
        (sel) => getComputedStyle(document.querySelector(sel)).borderTopColor === 'rgb(176, 45, 44)',
        PLAY,
        'the accent border',
      );
      await shot(page, 'home-pressed-light-en');
      await page.mouse.up();
      await page.waitForSelector(byTestId('aso.screen.play'), { timeout: 15000 });
      await page.goBack();
      await page.waitForSelector(PLAY);
      assert.equal(await border(), resting);
    });

    await t.test('share copies the download link and shows a check mark for a while', async () => {
      await page.evaluate(() => {
        const clip = navigator.clipboard;
        const write = clip.writeText.bind(clip);
        clip.writeText = (text) => {
          window.__copiedText = text;
          return write(text);
        };
      });
      await page.click(SHARE);
      await waitUntil(page, labelOf, [SHARE, 'Download link copied to clipboard'], 'the copied label');
      const copied = await page.evaluate(() => window.__copiedText);
      assert.match(copied, /^I study xiangqi with Corvessa.*\nhttps:\/\/\S+\/app$/s);
      await waitUntil(
        page,
        labelOf,
        [SHARE, 'Share the app. Send the download link to your xiangqi friends'],
        'the share label again',
      );
    });

    const sizes = [
      [1100, 800],
      [800, 600],
    ];
    for (const [locale, theme] of [
      ['en', 'light'],
      ['en', 'dark'],
      ['vi', 'dark'],
      ['vi', 'light'],
    ]) {
      await t.test(`${locale}, ${theme}: one row of tabs down to 800 x 600`, async () => {
        await choose(page, `locale.${locale}`);
        await choose(page, `aso.theme.${theme}`);
        for (const [width, height] of sizes) {
          await page.setViewportSize({ width, height }).catch(() => {});
          await waitUntil(page, (w) => document.documentElement.clientWidth === w, width, `width ${width}`);
          const { tabs, bar, width: shown, share, card } = await layout(page);
          assert.equal(tabs.length, 5);
          assert.ok(
            tabs.every((tab) => tab.top === tabs[0].top),
            `${locale} ${width}: the tabs wrapped`,
          );
          assert.ok(
            bar.left >= 8 && bar.right <= shown - 8,
            `${locale} ${width}: the tab bar runs past the window's edges`,
          );
          assert.ok(share.right <= shown && card.right <= shown, `${locale} ${width}: the content overflows`);
          await shot(page, `home-${theme}-${locale}-${width}x${height}`);
        }
        await page.setViewportSize({ width: 1100, height: 800 }).catch(() => {});
      });
    }
  } finally {
    await app.close();
  }
});
