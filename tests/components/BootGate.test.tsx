import { fireEvent, screen, waitFor } from '@testing-library/dom';
import { Text } from 'react-native';
import { cleanupWeb, renderRoutes } from './renderWeb';
import i18n from '../../web/platform/i18n';
import zh from '../../assets/i18n/zh.json';
import { BootGate, STACK_SCREENS, type BootDeps } from '../../web/shell/RootLayout';
import { TabLayout } from '../../web/shell/TabLayout';
import { useLocaleStore } from '../../web/platform/localeStore';
import { useThemeStore } from '../../web/platform/themePreferenceStore';
import { PERSISTED_STORES, restoreRemainingStores } from '../../web/shell/storeList';
import { restoreFirstScreenStores } from '../../web/shell/firstScreenStores';
import { createRecordingAnalytics, setAnalyticsSink, type RecordedAnalytics } from '../../web/platform/analytics';
import { defaultAccessConfig, type StartupFetchResult } from '../../web/platform/remoteSettings';

// Every stack route the main stack declares, so the tree matches the real one.
const STACK_ROUTES = [...STACK_SCREENS, 'app-intro'];

// Icon fonts load through the asset registry, which jsdom does not have.
jest.mock('@expo/vector-icons/Ionicons', () => {
  const { Text } = require('react-native');
  return { __esModule: true, default: ({ name }: { name: string }) => <Text>{name}</Text> };
});

const LOCAL_PREFIX = 'cor-ves-sa\\';

let analytics: RecordedAnalytics;

function deps(fetchRemoteSettings: () => Promise<StartupFetchResult>): BootDeps {
  return {
    fetchRemoteSettings,
    restoreStores: restoreFirstScreenStores,
    restoreRemainingStores,
    startAnalytics: () => {},
    prefetchEngineNetwork: jest.fn(),
  };
}

function renderApp(bootDeps: BootDeps, initialUrl = '/', overrides: Record<string, unknown> = {}) {
  return renderRoutes(
    {
      _layout: () => <BootGate deps={bootDeps} />,
      '(tabs)/_layout': TabLayout,
      '(tabs)/index': () => <Text testID="home">home</Text>,
      '(tabs)/library': () => <Text>library</Text>,
      '(tabs)/xqipu': () => <Text>xqipu</Text>,
      '(tabs)/history': () => <Text>history</Text>,
      '(tabs)/explore': () => <Text>explore</Text>,
      ...Object.fromEntries(STACK_ROUTES.map((r) => [r, () => <Text>{r}</Text>])),
      ...overrides,
    } as never,
    initialUrl,
  );
}

beforeEach(() => {
  window.localStorage.clear();
  analytics = createRecordingAnalytics();
  setAnalyticsSink(analytics);
  useThemeStore.setState({ preference: 'system', _hasHydrated: false });
  useLocaleStore.setState({
    preference: 'system',
    hasChosenLocale: false,
    hasSeenAppIntro: false,
    _hasHydrated: false,
  });
  void i18n.changeLanguage('vi');
});

afterEach(() => {
  cleanupWeb();
  jest.useRealTimers();
});

const press = (el: HTMLElement) => void fireEvent.click(el);

test('first run: spinner, language choice, introduction, then the tabs', async () => {
  renderApp(deps(async () => defaultAccessConfig()));
  expect(screen.getByTestId('boot.spinner')).toBeTruthy();

  await screen.findByText('Choose your language');
  // each option in its own name, as the settings page names it, with the English name below
  expect(screen.getByTestId('language.zh-Hant').textContent).toBe('繁體中文Traditional Chinese (Taiwan)');
  expect(screen.getByTestId('language.vi').textContent).toBe('Tiếng ViệtVietnamese');
  press(screen.getByTestId('language.vi'));
  await screen.findByText(i18n.getFixedT('vi')('languageOnboarding.title'));
  press(screen.getByTestId('language.en'));
  // the page previews the chosen language at once
  await screen.findByText('Choose your language');
  press(screen.getByTestId('language.continue'));

  await screen.findByText('Start with kill patterns');
  press(screen.getByTestId('intro.next'));
  press(screen.getByTestId('intro.skip'));

  await screen.findByTestId('home');
  expect(screen.getByText('Library')).toBeTruthy();
  expect(useLocaleStore.getState()).toMatchObject({ preference: 'en', hasChosenLocale: true, hasSeenAppIntro: true });
  // both choices were written through the fallback store
  const stored = JSON.parse(window.localStorage.getItem(`${LOCAL_PREFIX}locale-preference`)!);
  expect(stored).toEqual({ state: { preference: 'en', hasChosenLocale: true, hasSeenAppIntro: true }, version: 2 });
  expect(analytics.events).toEqual(
    expect.arrayContaining([
      { name: 'preference_change', params: { kind: 'locale', value: 'en' } },
      { name: 'app_intro_done', params: { outcome: 'skipped', last_page: 2, source: 'onboarding' } },
    ]),
  );
});

test('returning user: straight from the spinner to the tabs, in the stored language', async () => {
  window.localStorage.setItem(
    `${LOCAL_PREFIX}locale-preference`,
    JSON.stringify({ state: { preference: 'en', hasChosenLocale: true, hasSeenAppIntro: true }, version: 2 }),
  );
  window.localStorage.setItem(`${LOCAL_PREFIX}theme-preference`, 'dark');
  renderApp(deps(async () => defaultAccessConfig()));
  await screen.findByTestId('home');
  expect(screen.getByText('About')).toBeTruthy();
  expect(screen.queryByText('Choose your language')).toBeNull();
  expect(useThemeStore.getState().preference).toBe('dark');
});

test("a returning user's first screen waits for the dictionary of the stored language", async () => {
  // The page loads a dictionary when its language is first shown.
  for (const ns of ['ui', 'notation']) i18n.removeResourceBundle('zh', ns);
  window.localStorage.setItem(
    `${LOCAL_PREFIX}locale-preference`,
    JSON.stringify({ state: { preference: 'zh', hasChosenLocale: true, hasSeenAppIntro: true }, version: 2 }),
  );
  const shownIn: string[] = [];
  function Home() {
    shownIn.push(i18n.language);
    return <Text testID="home">home</Text>;
  }
  renderApp(
    deps(async () => defaultAccessConfig()),
    '/',
    { '(tabs)/index': Home },
  );
  await screen.findByTestId('home');
  expect(screen.getByText(zh.ui.tabs.info)).toBeTruthy();
  expect(new Set(shownIn)).toEqual(new Set(['zh']));
});

test('an unreadable language record does not hold the boot', async () => {
  window.localStorage.setItem(`${LOCAL_PREFIX}locale-preference`, '{"state": broken');
  renderApp(deps(async () => defaultAccessConfig()));
  await screen.findByTestId('language.continue');
  expect(window.localStorage.getItem(`${LOCAL_PREFIX}locale-preference.unreadable`)).toBe('{"state": broken');
});

test('remote settings that never answer: the gate opens after 8 s', async () => {
  jest.useFakeTimers();
  window.localStorage.setItem(
    `${LOCAL_PREFIX}locale-preference`,
    JSON.stringify({ state: { preference: 'vi', hasChosenLocale: true, hasSeenAppIntro: true }, version: 2 }),
  );
  renderApp(deps(() => new Promise<StartupFetchResult>(() => {})));
  await jest.advanceTimersByTimeAsync(7900);
  expect(screen.getByTestId('boot.spinner')).toBeTruthy();
  await jest.advanceTimersByTimeAsync(200);
  // the rest runs on the page's own clock
  jest.useRealTimers();
  expect(await screen.findByTestId('home')).toBeTruthy();
});

test('forced update: only the update screen, whatever the onboarding flags', async () => {
  window.localStorage.setItem(
    `${LOCAL_PREFIX}locale-preference`,
    JSON.stringify({ state: { preference: 'en', hasChosenLocale: true, hasSeenAppIntro: true }, version: 2 }),
  );
  renderApp(
    deps(async () => ({
      forceUpdate: { required: true, currentVersion: '1.2.8', minimumVersion: '1.3.0', storeUrl: '' },
      appShareUrl: null,
      messengerUrl: null,
    })),
  );
  await screen.findByText('Update required');
  expect(screen.getByText('Current version: 1.2.8')).toBeTruthy();
  // no download address: the button is disabled and says why
  expect(screen.getByText('Update link is not configured in Remote Config yet.')).toBeTruthy();
  await waitFor(() => expect(useLocaleStore.getState()._hasHydrated).toBe(true));
  expect(screen.queryByTestId('home')).toBeNull();
});

function onboarded(preference = 'en') {
  window.localStorage.setItem(
    `${LOCAL_PREFIX}locale-preference`,
    JSON.stringify({ state: { preference, hasChosenLocale: true, hasSeenAppIntro: true }, version: 2 }),
  );
}

test('the engine network is fetched only once the main screens show', async () => {
  const bootDeps = deps(async () => defaultAccessConfig());
  renderApp(bootDeps);
  await screen.findByTestId('language.continue');
  expect(bootDeps.prefetchEngineNetwork).not.toHaveBeenCalled();
  press(screen.getByTestId('language.continue'));
  press(await screen.findByTestId('intro.skip'));
  await screen.findByTestId('home');
  // after the home screen is drawn, when the page is idle
  await waitFor(() => expect(bootDeps.prefetchEngineNetwork).toHaveBeenCalledTimes(1));
});

test('the stores the home screen does not show, and analytics, start only once the gate has opened', async () => {
  for (const { store } of PERSISTED_STORES) store.setState({ _hasHydrated: false });
  onboarded();
  let answer: (r: StartupFetchResult) => void = () => {};
  const bootDeps: BootDeps = {
    ...deps(() => new Promise<StartupFetchResult>((r) => (answer = r))),
    restoreRemainingStores: jest.fn(restoreRemainingStores),
    startAnalytics: jest.fn(),
  };
  renderApp(bootDeps);
  // the first screen's stores are in while the gate still waits
  await waitFor(() => expect(useLocaleStore.getState()._hasHydrated).toBe(true));
  const firstScreen = PERSISTED_STORES.filter(({ store }) => store.getState()._hasHydrated).map((s) => s.key);
  expect(firstScreen.sort()).toEqual(
    [
      'access-config',
      'catalog-last-visit',
      'locale-preference',
      'theme-preference',
      'training-progress',
      'user-books',
    ].sort(),
  );
  expect(bootDeps.restoreRemainingStores).not.toHaveBeenCalled();
  expect(bootDeps.startAnalytics).not.toHaveBeenCalled();
  answer(defaultAccessConfig());
  await screen.findByTestId('home');
  await waitFor(() => expect(bootDeps.startAnalytics).toHaveBeenCalledTimes(1));
  expect(bootDeps.restoreRemainingStores).toHaveBeenCalledTimes(1);
  // and every store of the list is restored in the end
  await waitFor(() =>
    expect(PERSISTED_STORES.filter(({ store }) => !store.getState()._hasHydrated).map((s) => s.key)).toEqual([]),
  );
});

describe('route redirects', () => {
  // the real route files that do nothing but redirect
  const routes = {
    'book/[bookKey]/[id]/index': require('../../routes/book/[bookKey]/[id]/index').default,
    'book/[bookKey]/[id]/solve': () => <Text testID="solve">solve</Text>,
    'dev/aso-seed': require('../../routes/dev/aso-seed').default,
    'dev/engine-test': require('../../routes/dev/engine-test').default,
  };

  test.each([
    ['/book/vkr/5?mode=solve', 'solve'],
    ['/dev/aso-seed', 'home'],
    ['/dev/engine-test', 'home'],
  ])('%s shows %s', async (url, testId) => {
    onboarded();
    renderApp(
      deps(async () => defaultAccessConfig()),
      url,
      routes,
    );
    expect(await screen.findByTestId(testId)).toBeTruthy();
  });
});

describe('main stack', () => {
  test('the back button of a screen opened first leads home', async () => {
    onboarded();
    const { PlaceholderScreen } = require('../../web/shell/PlaceholderScreen');
    renderApp(
      deps(async () => defaultAccessConfig()),
      '/review',
      { review: () => <PlaceholderScreen titleKey="review.title" /> },
    );
    const [back] = await screen.findAllByRole('button', { name: 'Back' });
    press(back!);
    expect(await screen.findByTestId('home')).toBeTruthy();
  });

  test('one screen view per distinct path and query', async () => {
    onboarded();
    renderApp(
      deps(async () => defaultAccessConfig()),
      '/book/vkr/5?mode=study',
      {
        'book/[bookKey]/[id]/index': () => <Text testID="item">item</Text>,
      },
    );
    await screen.findByTestId('item');
    await new Promise((r) => setTimeout(r, 50));
    const views = analytics.events.filter((e) => e.name === 'screen_view');
    expect(views).toEqual([
      {
        name: 'screen_view',
        params: { firebase_screen: '/book/vkr/5?mode=study', firebase_screen_class: '/book/vkr/5?mode=study' },
      },
    ]);
  });
});

test("one screen's failure leaves the tab bar, the header's back button and the other screens working", async () => {
  jest.spyOn(console, 'error').mockImplementation(() => {});
  window.localStorage.setItem(
    `${LOCAL_PREFIX}locale-preference`,
    JSON.stringify({ state: { preference: 'en', hasChosenLocale: true, hasSeenAppIntro: true }, version: 2 }),
  );
  const Broken = () => {
    throw new Error('a record this screen cannot draw');
  };
  renderApp(
    deps(async () => defaultAccessConfig()),
    '/library',
    { '(tabs)/library': Broken, play: Broken },
  );
  expect(await screen.findByTestId('screen.error')).toBeTruthy();
  expect(screen.getByText(i18n.t('common.screenError'))).toBeTruthy();
  // The tab bar is still there and takes the person elsewhere.
  press(screen.getByText('Library'));
  await screen.findByTestId('home');
  cleanupWeb();

  renderApp(
    deps(async () => defaultAccessConfig()),
    '/play',
    { play: Broken },
  );
  await screen.findByTestId('screen.error');
  press(screen.getByLabelText('Back'));
  await screen.findByTestId('home');
  (console.error as jest.Mock).mockRestore();
});
