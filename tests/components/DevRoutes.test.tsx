// Developer screens ship only in test builds: any other build sends their
// addresses home, so a shipped page never shows them.
import { screen } from '@testing-library/dom';
import type { ComponentType } from 'react';
import { cleanupWeb, renderWeb } from './renderWeb';

jest.mock('expo-router', () => {
  const React = require('react');
  return {
    Redirect: ({ href }: { href: string }) => React.createElement('span', { 'data-testid': 'redirect' }, href),
    useLocalSearchParams: () => ({ book: 'fan-gong-ma-zhuan-ji', item: '51', days: '2' }),
  };
});
jest.mock('../../web/books/OverlayCheckScreen', () => {
  const React = require('react');
  return {
    OverlayCheckScreen: ({ bookKey, itemId }: { bookKey: string; itemId: number }) =>
      React.createElement('span', { 'data-testid': 'overlay.screen' }, `${bookKey} ${itemId}`),
  };
});

jest.mock('../../web/books/DataCheckScreen', () => {
  const React = require('react');
  return {
    DataCheckScreen: () => React.createElement('span', { 'data-testid': 'data-check.screen' }, 'data check'),
  };
});

afterEach(() => cleanupWeb());

/** Loads a route module as a build with the given hook setting would have it. */
function routeUnder<T>(hooks: string | undefined, load: () => T): T {
  const saved = process.env.EXPO_PUBLIC_TEST_HOOKS;
  if (hooks === undefined) delete process.env.EXPO_PUBLIC_TEST_HOOKS;
  else process.env.EXPO_PUBLIC_TEST_HOOKS = hooks;
  let mod!: T;
  jest.isolateModules(() => {
    mod = load();
  });
  if (saved === undefined) delete process.env.EXPO_PUBLIC_TEST_HOOKS;
  else process.env.EXPO_PUBLIC_TEST_HOOKS = saved;
  return mod;
}

test.each([
  { hooks: '1', shows: 'fan-gong-ma-zhuan-ji 51' },
  { hooks: '0', shows: null },
  { hooks: undefined, shows: null },
  { hooks: 'true', shows: null },
])('/dev/book-overlays with test hooks $hooks', ({ hooks, shows }) => {
  const Route = routeUnder(hooks, () => require('../../routes/dev/book-overlays').default as ComponentType);
  renderWeb(<Route />);
  expect(screen.queryByTestId('overlay.screen')?.textContent ?? null).toBe(shows);
  expect(screen.queryByTestId('redirect')?.textContent ?? null).toBe(shows === null ? '/' : null);
});

test.each([
  { hooks: '1', moved: true },
  { hooks: undefined, moved: false },
])('/dev/clock with test hooks $hooks moves the training clock: $moved', ({ hooks, moved }) => {
  const { Route, clock } = routeUnder(hooks, () => ({
    Route: require('../../routes/dev/clock').default as ComponentType,
    clock: require('../../web/training/trainingClock') as typeof import('../../web/training/trainingClock'),
  }));
  const before = Date.now();
  renderWeb(<Route />);
  expect(screen.getByTestId('redirect').textContent).toBe('/');
  expect(clock.trainingNow() - before >= 2 * 86_400_000 - 1000).toBe(moved);
});

test.each([
  { hooks: '1', shows: true },
  { hooks: '0', shows: false },
  { hooks: undefined, shows: false },
])('/dev/data-check with test hooks $hooks shows deciphered content: $shows', ({ hooks, shows }) => {
  const Route = routeUnder(hooks, () => require('../../routes/dev/data-check').default as ComponentType);
  renderWeb(<Route />);
  expect(screen.queryByTestId('data-check.screen') !== null).toBe(shows);
  expect(screen.queryByTestId('redirect')?.textContent ?? null).toBe(shows ? null : '/');
});
