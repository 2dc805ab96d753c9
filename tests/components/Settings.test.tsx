import { useEffect } from 'react';
import { fireEvent, screen, waitFor } from '@testing-library/dom';
import { Text } from 'react-native';
import i18n from '../../web/platform/i18n';
import { cleanupWeb, renderWeb } from './renderWeb';
import { ExploreScreen } from '../../web/shell/ExploreScreen';
import { useConfirmDialog, type ConfirmRequest } from '../../web/platform/ConfirmDialog';
import { useThemeStore } from '../../web/platform/themePreferenceStore';
import { useLocaleStore } from '../../web/platform/localeStore';
import { useAccessConfigStore } from '../../web/platform/accessConfigStore';
import { useFeedbackPreferenceStore } from '../../web/platform/feedbackPreferenceStore';
import {
  createRecordingAnalytics,
  getAnalyticsSink,
  setAnalyticsSink,
  type RecordedAnalytics,
} from '../../web/platform/analytics';
import { bootstrapRemoteConfig, fetchDataCdnBaseUrl, getFirebaseWebApp } from '../../web/platform/firebaseService';
import { defaultAccessConfig } from '../../web/platform/remoteSettings';
import { DATA_CDN_BASE_URL } from '../../web/platform/endpoints';

jest.mock('@expo/vector-icons/Ionicons', () => {
  const { Text } = require('react-native');
  return { __esModule: true, default: ({ name }: { name: string }) => <Text>{name}</Text> };
});

const LOCAL_PREFIX = 'cor-ves-sa\\';
let analytics: RecordedAnalytics;
const press = (el: HTMLElement) => void fireEvent.click(el);

beforeAll(async () => {
  await i18n.changeLanguage('en');
  // every store counts as restored, so writes go straight to storage
  await Promise.all(
    [useThemeStore, useLocaleStore, useAccessConfigStore, useFeedbackPreferenceStore].map((s) => s.restore()),
  );
});

beforeEach(() => {
  window.localStorage.clear();
  analytics = createRecordingAnalytics();
  setAnalyticsSink(analytics);
  useThemeStore.setState({ preference: 'light' });
  useLocaleStore.setState({ preference: 'en' });
  useAccessConfigStore.setState({ messengerUrl: '' });
});

afterEach(() => cleanupWeb());

describe('settings page', () => {
  test('sections in order; no contact entry without a messenger address', async () => {
    renderWeb(<ExploreScreen />);
    await screen.findByText('About');
    for (const label of ['APPEARANCE', 'SOUND & HAPTICS', 'LANGUAGE', 'LEGAL'])
      expect(screen.getByText(label)).toBeTruthy();
    expect(screen.queryByText('Contact support')).toBeNull();
  });

  test('a messenger address shows the contact entry', async () => {
    useAccessConfigStore.setState({ messengerUrl: 'https://m.me/corvessa' });
    renderWeb(<ExploreScreen />);
    expect(await screen.findByText('Contact support')).toBeTruthy();
  });

  test('theme segments: a new choice is reported and stored; the current one is stored only', async () => {
    renderWeb(<ExploreScreen />);
    press(await screen.findByTestId('aso.theme.dark'));
    await waitFor(() => expect(useThemeStore.getState().preference).toBe('dark'));
    const stored = () => window.localStorage.getItem(`${LOCAL_PREFIX}theme-preference`);
    expect(stored()).toBe('{"state":{"preference":"dark"},"version":0}');
    window.localStorage.removeItem(`${LOCAL_PREFIX}theme-preference`);
    press(screen.getByTestId('aso.theme.dark'));
    await waitFor(() => expect(stored()).toBe('{"state":{"preference":"dark"},"version":0}'));
    await new Promise((r) => setTimeout(r, 0));
    expect(analytics.events.filter((e) => e.name === 'preference_change')).toEqual([
      { name: 'preference_change', params: { kind: 'theme', value: 'dark' } },
    ]);
  });

  test('language segments switch the page at once; the selected one sends nothing', async () => {
    renderWeb(<ExploreScreen />);
    press(await screen.findByTestId('locale.en'));
    press(screen.getByTestId('locale.vi'));
    await screen.findByText(i18n.getFixedT('vi')('explore.title'));
    await new Promise((r) => setTimeout(r, 0));
    expect(analytics.events).toEqual([{ name: 'preference_change', params: { kind: 'locale', value: 'vi' } }]);
    expect(analytics.properties.app_language).toBe('vi');
    await i18n.changeLanguage('en');
  });

  test('languages are named in their own words in every page language; the spoken label adds the name in the page language', async () => {
    renderWeb(<ExploreScreen />);
    const own = { vi: 'Tiếng Việt', en: 'English', zh: '简体中文', 'zh-Hant': '繁體中文' } as const;
    const spoken: Record<string, Record<keyof typeof own, string>> = {
      en: { vi: 'Tiếng Việt, Vietnamese', en: 'English', zh: '简体中文', 'zh-Hant': '繁體中文' },
      zh: { vi: 'Tiếng Việt, 越南语', en: 'English, 英语', zh: '简体中文', 'zh-Hant': '繁體中文' },
    };
    for (const page of ['en', 'zh'] as const) {
      await i18n.changeLanguage(page);
      await screen.findByText(i18n.getFixedT(page)('explore.title'));
      for (const code of Object.keys(own) as (keyof typeof own)[]) {
        const segment = screen.getByTestId(`locale.${code}`);
        expect([page, code, segment.textContent]).toEqual([page, code, own[code]]);
        expect([page, code, segment.getAttribute('aria-label')]).toEqual([page, code, spoken[page]![code]]);
      }
      expect(screen.getByTestId('locale.system').textContent).toBe(i18n.getFixedT(page)('locale.system'));
    }
    await i18n.changeLanguage('en');
  });

  test('switching sound off is reported and keeps the reminder fields', async () => {
    renderWeb(<ExploreScreen />);
    const row = await screen.findByRole('switch', { name: /^Move sounds\./ });
    press(row);
    await waitFor(() => expect(useFeedbackPreferenceStore.getState().soundEnabled).toBe(false));
    const stored = JSON.parse(window.localStorage.getItem(`${LOCAL_PREFIX}feedback-preference`)!);
    expect(stored).toEqual({
      state: {
        soundEnabled: false,
        hapticsEnabled: true,
        reviewRemindersEnabled: false,
        reviewReminderHour: 19,
        reviewReminderMinute: 0,
        hasAskedReviewReminders: false,
      },
      version: 0,
    });
    await new Promise((r) => setTimeout(r, 0));
    expect(analytics.events).toContainEqual({ name: 'preference_change', params: { kind: 'sound', value: 'off' } });
    useFeedbackPreferenceStore.getState().setSoundEnabled(true);
  });
});

describe('confirmation dialog', () => {
  const request: ConfirmRequest = {
    title: 'Delete?',
    message: 'Gone for good.',
    confirmLabel: 'Delete',
    cancelLabel: 'Keep',
  };
  let confirmRef: ((r: ConfirmRequest) => Promise<boolean>) | null = null;
  function Host() {
    const { confirm, dialog } = useConfirmDialog();
    useEffect(() => {
      confirmRef = confirm;
    }, [confirm]);
    return (
      <>
        <Text>host</Text>
        {dialog}
      </>
    );
  }

  test('confirm answers true once; the backdrop answers false', async () => {
    renderWeb(<Host />);
    await screen.findByText('host');
    const first = confirmRef!(request);
    press(await screen.findByText('Delete'));
    await expect(first).resolves.toBe(true);
    await waitFor(() => expect(screen.queryByText('Gone for good.')).toBeNull());

    const second = confirmRef!(request);
    // the backdrop and the cancel button both carry the cancel label; the backdrop comes first
    const [backdrop] = await screen.findAllByRole('button', { name: 'Keep' });
    press(backdrop!);
    await expect(second).resolves.toBe(false);
  });

  test('a new request answers the one it replaces with false', async () => {
    renderWeb(<Host />);
    await screen.findByText('host');
    const first = confirmRef!(request);
    const second = confirmRef!({ ...request, title: 'Really?' });
    await expect(first).resolves.toBe(false);
    press(await screen.findByText('Delete'));
    await expect(second).resolves.toBe(true);
  });
});

describe('without a service configuration', () => {
  test('remote settings use the compiled-in defaults and nothing is sent anywhere', async () => {
    const fetchSpy = jest.fn(() => Promise.reject(new Error('no network in tests')));
    const saved = globalThis.fetch;
    globalThis.fetch = fetchSpy as never;
    try {
      setAnalyticsSink(null);
      expect(await getFirebaseWebApp()).toBeNull();
      expect(await bootstrapRemoteConfig()).toEqual(defaultAccessConfig());
      expect(await fetchDataCdnBaseUrl()).toBe(DATA_CDN_BASE_URL);
      expect(await getAnalyticsSink()).toBeNull();
      expect(fetchSpy).not.toHaveBeenCalled();
    } finally {
      globalThis.fetch = saved;
    }
  });
});
