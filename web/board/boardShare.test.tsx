import { act } from 'react';
import { fireEvent } from '@testing-library/dom';
import { cleanupWeb, renderWeb } from '../../tests/components/renderWeb';
import i18n from '../platform/i18n';
import { createRecordingAnalytics, setAnalyticsSink } from '../platform/analytics';
// The icon font is a packaged asset the test renderer cannot load.
jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));

import { SHARE_NOTICE_MS, ShareBoardButton, useBoardShare, type ShareOutcome } from './boardShare';

beforeAll(async () => {
  await i18n.changeLanguage('en');
});

afterEach(() => {
  cleanupWeb();
  jest.useRealTimers();
});

const label = () => document.querySelector('[data-testid="share"]')!.getAttribute('aria-label');

test('the share button tells a download or a failure for two seconds, and nothing for a share', async () => {
  const cases: [ShareOutcome, string][] = [
    ['saved', 'Board image downloaded'],
    ['error', 'Could not share the board image'],
    ['shared', 'Share board image'],
    ['cancelled', 'Share board image'],
  ];
  for (const [outcome, shown] of cases) {
    jest.useFakeTimers();
    renderWeb(<ShareBoardButton onShare={async () => outcome} busy={false} testID="share" />);
    await act(async () => {
      fireEvent.click(document.querySelector('[data-testid="share"]')!);
    });
    expect(label()).toBe(shown);
    act(() => {
      jest.advanceTimersByTime(SHARE_NOTICE_MS - 1);
    });
    expect(label()).toBe(shown);
    act(() => {
      jest.advanceTimersByTime(2);
    });
    expect(label()).toBe('Share board image');
    jest.useRealTimers();
  }
});

test('a press while busy does nothing', async () => {
  const onShare = jest.fn(async () => 'saved' as const);
  renderWeb(<ShareBoardButton onShare={onShare} busy testID="share" />);
  await act(async () => {
    fireEvent.click(document.querySelector('[data-testid="share"]')!);
  });
  expect(onShare).not.toHaveBeenCalled();
});

test('sharing without a board reports an error at once', async () => {
  const rec = createRecordingAnalytics();
  setAnalyticsSink(rec);
  let share: ReturnType<typeof useBoardShare>['share'] | null = null;
  function Host() {
    share = useBoardShare('solve').share;
    return null;
  }
  renderWeb(<Host />);
  let outcome: ShareOutcome | null = null;
  await act(async () => {
    outcome = await share!(null, 'x');
  });
  expect(outcome).toBe('error');
  expect(rec.events).toEqual([{ name: 'share_board_result', params: { source: 'solve', result: 'error' } }]);
  setAnalyticsSink(null);
});
