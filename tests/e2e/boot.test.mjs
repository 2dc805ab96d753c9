// The start on the real program: the static first frame of index.html shows
// before any of the page's scripts run, in the theme last chosen, and the
// page's scripts then replace it with the home screen. Screenshots land in
// build/screenshots/boot.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp } from './app.mjs';
import { seedProfile } from './profile.mjs';
import { waitUntil } from './page.mjs';

const SHOTS = join(process.cwd(), 'build', 'screenshots', 'boot');
mkdirSync(SHOTS, { recursive: true });

const byTestId = (id) => `[data-testid="${id}"]`;
const isSelected = (id) => document.querySelector(`[data-testid="${id}"]`)?.getAttribute('aria-selected') === 'true';
const frameState = () => ({
  theme: document.documentElement.getAttribute('data-theme'),
  frame: !!document.querySelector('[data-testid="boot.frame"]'),
  spinner: !!document.querySelector('.boot-spinner svg'),
  home: !!document.querySelector('[data-testid="aso.screen.home"]'),
});

test('the first frame before the scripts, in the chosen theme', async (t) => {
  const { home } = seedProfile('corvessa-boot-');
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const app = await launchApp({ home });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1100, height: 800 }).catch(() => {});
    await page.waitForSelector(byTestId('home.entry.play'), { timeout: 20000 });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    // Loads with the page's own scripts held back show what the markup alone draws.
    const frameOnly = async () => {
      await cdp.send('Network.setBlockedURLs', { urls: ['*/_expo/static/js/*'] });
      await page.reload({ waitUntil: 'load' });
      await page.waitForTimeout(300);
      const state = await page.evaluate(frameState);
      await cdp.send('Network.setBlockedURLs', { urls: [] });
      return state;
    };

    await t.test('light by default', async () => {
      assert.deepEqual(await frameOnly(), { theme: null, frame: true, spinner: true, home: false });
      await page.screenshot({ path: join(SHOTS, 'first-frame-light.png') });
    });

    await t.test('dark once dark is chosen, and the page replaces the frame', async () => {
      await page.reload({ waitUntil: 'load' });
      await page.click(byTestId('aso.tab.explore'), { timeout: 20000 });
      await page.click(byTestId('aso.theme.dark'));
      await waitUntil(page, isSelected, 'aso.theme.dark', 'the dark theme');
      assert.deepEqual(await frameOnly(), { theme: 'dark', frame: true, spinner: true, home: false });
      await page.screenshot({ path: join(SHOTS, 'first-frame-dark.png') });
      await page.reload({ waitUntil: 'load' });
      await page.click(byTestId('aso.tab.home'), { timeout: 20000 });
      await page.waitForSelector(byTestId('home.entry.play'), { timeout: 20000 });
      const after = await page.evaluate(frameState);
      assert.equal(after.frame, false);
      assert.equal(after.home, true);
      await page.waitForTimeout(300);
      await page.screenshot({ path: join(SHOTS, 'home-dark.png') });
    });
  } finally {
    await app.close();
  }
});
