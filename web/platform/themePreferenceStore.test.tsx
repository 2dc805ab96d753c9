import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { THEME_MIRROR_KEY, mirroredThemePreference, useThemeStore } from './themePreferenceStore';

// The static first frame's script, run here as index.html runs it.
const BOOT_SCRIPT = readFileSync(join(__dirname, '../../public/boot.js'), 'utf8');
const LOCAL_PREFIX = 'cor-ves-sa\\';

function runBootScript(systemDark: boolean): string | null {
  document.documentElement.removeAttribute('data-theme');
  window.matchMedia = ((query: string) => ({ matches: systemDark && query.includes('dark') })) as never;
  new Function(BOOT_SCRIPT)();
  return document.documentElement.getAttribute('data-theme');
}

beforeEach(() => {
  window.localStorage.clear();
  useThemeStore.setState({ preference: 'system', _hasHydrated: false });
});

test('a theme choice reaches the static first frame of the next start', () => {
  const cases: ['light' | 'dark' | 'system', boolean, string | null][] = [
    ['dark', false, 'dark'],
    ['light', true, null],
    ['system', true, 'dark'],
    ['system', false, null],
  ];
  for (const [choice, systemDark, frame] of cases) {
    useThemeStore.getState().setPreference(choice);
    expect(mirroredThemePreference()).toBe(choice);
    expect([choice, systemDark, runBootScript(systemDark)]).toEqual([choice, systemDark, frame]);
  }
});

test('the stored record is mirrored when it is restored, and a page without a mirror starts light', async () => {
  expect(runBootScript(true)).toBeNull();
  window.localStorage.setItem(
    `${LOCAL_PREFIX}theme-preference`,
    JSON.stringify({ state: { preference: 'dark' }, version: 0 }),
  );
  await useThemeStore.restore();
  expect(window.localStorage.getItem(`${LOCAL_PREFIX}${THEME_MIRROR_KEY}`)).toBe('dark');
  expect(runBootScript(false)).toBe('dark');
});

test('a mirror that is not a theme choice draws the light frame and gives no boot theme', () => {
  window.localStorage.setItem(`${LOCAL_PREFIX}${THEME_MIRROR_KEY}`, 'purple');
  expect(runBootScript(true)).toBeNull();
  expect(mirroredThemePreference()).toBeNull();
});

test('the first renders take the mirrored theme until the stored record is read', () => {
  window.localStorage.setItem(`${LOCAL_PREFIX}${THEME_MIRROR_KEY}`, 'dark');
  jest.isolateModules(() => {
    const { bootColorScheme } = require('./useTheme') as typeof import('./useTheme');
    expect(bootColorScheme()).toBe('dark');
  });
  window.localStorage.clear();
  jest.isolateModules(() => {
    const { bootColorScheme } = require('./useTheme') as typeof import('./useTheme');
    expect(bootColorScheme()).toBe('light');
  });
});
