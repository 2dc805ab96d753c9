// The application frame on the real program: first run through the language
// choice and the introduction, the tabs, and what survives a restart.
// Screenshots of the tabs and the settings page land in build/screenshots/frame.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { isDeepStrictEqual } from 'node:util';
import { join } from 'node:path';
import { launchApp } from './app.mjs';
import { waitUntil } from './page.mjs';

const SHOTS = join(process.cwd(), 'build', 'screenshots', 'frame');
mkdirSync(SHOTS, { recursive: true });

const byTestId = (id) => `[data-testid="${id}"]`;

const isSelected = (id) => document.querySelector(`[data-testid="${id}"]`)?.getAttribute('aria-selected') === 'true';

const tabLabels = (page) => page.$$eval('[role="tab"]', (tabs) => tabs.map((el) => el.textContent));

async function shot(page, name) {
  await page.waitForTimeout(300); // let fonts and images settle for the picture
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

async function kvRecord(app, key) {
  const r = await app.invoke('kv_get', { key });
  assert.equal(r.ok, true, `kv_get ${key}: ${JSON.stringify(r)}`);
  return r.value == null ? null : JSON.parse(r.value);
}

/** Waits until the host holds `expected` under `key`: the page writes a record
 * through the bridge after the screen has already shown the change. */
async function expectStored(app, key, expected, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  let got = await kvRecord(app, key);
  while (!isDeepStrictEqual(got, expected) && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 50));
    got = await kvRecord(app, key);
  }
  assert.deepEqual(got, expected, `the stored ${key}`);
}

const bodyBackground = (page, selector) =>
  page.$eval(selector, (el) => {
    // the nearest ancestor that paints a background
    for (let n = el; n; n = n.parentElement) {
      const c = getComputedStyle(n).backgroundColor;
      if (c && c !== 'rgba(0, 0, 0, 0)' && c !== 'transparent') return c;
    }
    return null;
  });

test('first run, the tabs, and a restart', async (t) => {
  const home = mkdtempSync(join(tmpdir(), 'corvessa-frame-'));
  t.after(() => rmSync(home, { recursive: true, force: true }));

  let app = await launchApp({ home });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1100, height: 800 }).catch(() => {});

    await t.test('the language choice comes first', async () => {
      await page.waitForSelector(byTestId('language.continue'), { timeout: 20000 });
      await page.click(byTestId('language.vi'));
      await page.getByText('Chọn ngôn ngữ').first().waitFor();
      await shot(page, 'onboarding-language-vi');
      await page.click(byTestId('language.continue'));
    });

    await t.test('then the introduction, which can be skipped', async () => {
      await page.waitForSelector(byTestId('intro.next'));
      await shot(page, 'onboarding-intro-vi');
      await page.click(byTestId('intro.next'));
      await page.click(byTestId('intro.skip'));
    });

    await t.test('then the five tabs, each with an icon, in the chosen language', async () => {
      await page.waitForSelector(byTestId('aso.tab.explore'));
      const labels = await tabLabels(page);
      assert.equal(labels.length, 5);
      assert.ok(labels[4].endsWith('Giới thiệu'), labels.join(', '));
      // every tab draws an icon glyph from the icon font
      const iconFonts = await page.$$eval('[role="tab"]', (tabs) =>
        tabs.map((el) =>
          [...el.querySelectorAll('*')].some((n) => getComputedStyle(n).fontFamily.includes('ionicons')),
        ),
      );
      assert.deepEqual(iconFonts, [true, true, true, true, true]);
      const fontsReady = await page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts].some((f) => f.family.includes('ionicons') && f.status === 'loaded');
      });
      assert.equal(fontsReady, true, 'the icon font is bundled and loads');
      await expectStored(app, 'locale-preference', {
        state: { preference: 'vi', hasChosenLocale: true, hasSeenAppIntro: true },
        version: 2,
      });
      await shot(page, 'tabs-home-light-vi');
    });

    await t.test('every tab opens', async () => {
      for (const tab of ['home', 'library', 'xqipu', 'history', 'explore']) {
        await page.click(byTestId(`aso.tab.${tab}`));
        await page.waitForSelector(byTestId(tab === 'home' ? 'aso.screen.home' : `aso.screen.${tab}`));
      }
      await shot(page, 'settings-light-vi');
    });

    await t.test('the dark theme is chosen on the settings page', async () => {
      await page.click(byTestId('aso.theme.dark'));
      await waitUntil(page, isSelected, 'aso.theme.dark', 'the dark segment');
      await expectStored(app, 'theme-preference', { state: { preference: 'dark' }, version: 0 });
      await shot(page, 'settings-dark-vi');
      await page.mouse.move(550, 500);
      await page.mouse.wheel(0, 3000);
      await shot(page, 'settings-dark-vi-lower');
      await page.click(byTestId('aso.tab.home'));
      await shot(page, 'tabs-home-dark-vi');
    });
  } finally {
    await app.close();
  }

  app = await launchApp({ home });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1100, height: 800 }).catch(() => {});
    await t.test('after a restart: straight to the tabs, in the chosen language and theme', async () => {
      await page.waitForSelector(byTestId('aso.tab.explore'), { timeout: 20000 });
      assert.equal(await page.$(byTestId('language.continue')), null);
      const labels = await tabLabels(page);
      assert.ok(labels[4].endsWith('Giới thiệu'), labels.join(', '));
      // the selected tab's chip is the dark theme's backgroundSelected (#7a5a38)
      await waitUntil(
        page,
        () => {
          const tab = document.querySelector('[data-testid="aso.tab.home"] div');
          return tab && getComputedStyle(tab).backgroundColor === 'rgb(122, 90, 56)';
        },
        null,
        'the dark tab bar',
      );
    });

    await t.test('English, both themes', async () => {
      await page.click(byTestId('aso.tab.explore'));
      await page.click(byTestId('locale.en'));
      await page.getByText('Appearance'.toUpperCase()).first().waitFor();
      await shot(page, 'settings-dark-en');
      await page.click(byTestId('aso.tab.home'));
      await shot(page, 'tabs-home-dark-en');
      await page.click(byTestId('aso.tab.explore'));
      await page.click(byTestId('aso.theme.light'));
      await waitUntil(page, isSelected, 'aso.theme.light', 'the light segment');
      await shot(page, 'settings-light-en');
      await page.mouse.move(550, 500);
      await page.mouse.wheel(0, 3000);
      await shot(page, 'settings-light-en-lower');
      await page.click(byTestId('aso.tab.history'));
      await shot(page, 'tabs-history-light-en');
      await page.click(byTestId('aso.tab.home'));
      await shot(page, 'tabs-home-light-en');
      assert.ok(await bodyBackground(page, byTestId('aso.tab.home')));
    });

    await t.test('all five tabs open in all four languages', async () => {
      const expectedAbout = { vi: 'Giới thiệu', en: 'About', zh: '关于', 'zh-Hant': '關於' };
      for (const locale of ['zh', 'zh-Hant', 'en', 'vi']) {
        await page.click(byTestId('aso.tab.explore'));
        await page.click(byTestId(`locale.${locale}`));
        await waitUntil(page, isSelected, `locale.${locale}`, `the ${locale} segment`);
        const labels = await tabLabels(page);
        assert.ok(labels[4].endsWith(expectedAbout[locale]), `${locale}: ${labels.join(', ')}`);
        for (const tab of ['home', 'library', 'xqipu', 'history', 'explore']) {
          await page.click(byTestId(`aso.tab.${tab}`));
          await page.waitForSelector(byTestId(`aso.screen.${tab}`));
        }
        if (locale === 'zh-Hant') await shot(page, 'settings-light-zh-Hant');
      }
    });
  } finally {
    await app.close();
  }
});
