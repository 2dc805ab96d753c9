// Renders page components the way the web view does: react-dom into jsdom,
// so react-native-web produces real DOM (testID becomes data-testid) and the
// DOM testing library's queries and events apply.
import type { ReactElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { ExpoRoot } from 'expo-router/build/ExpoRoot';
import { getMockContext } from 'expo-router/build/testing-library/mock-config';

// Updates flush on their own, as in the page; tests wait with findBy/waitFor.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;

// jsdom has no layout, so nothing ever resizes.
if (typeof (globalThis as { ResizeObserver?: unknown }).ResizeObserver === 'undefined') {
  (globalThis as { ResizeObserver?: unknown }).ResizeObserver = class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}

let root: Root | null = null;
let container: HTMLElement | null = null;

export function renderWeb(element: ReactElement): HTMLElement {
  cleanupWeb();
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  flushSync(() => root!.render(element));
  return container;
}

type RouteMap = Parameters<typeof getMockContext>[0];

/** Renders an in-memory route tree with Expo Router, starting at `initialUrl`. */
export function renderRoutes(routes: RouteMap, initialUrl = '/'): HTMLElement {
  process.env.EXPO_ROUTER_IMPORT_MODE = 'sync';
  return renderWeb(<ExpoRoot context={getMockContext(routes)} location={initialUrl} />);
}

type Scheduler = {
  unstable_scheduleCallback(priority: number, task: () => void): unknown;
  unstable_IdlePriority: number;
};

/**
 * Resolves once React has no render or effect work left. React queues its
 * renders and effects in its scheduler; a task of idle priority runs only
 * after every other task queued before it or while it waits, so this waits
 * for a state (the effects have run) however busy the machine is.
 */
export function reactIdle(): Promise<void> {
  const scheduler = require('scheduler') as Scheduler;
  return new Promise((resolve) => scheduler.unstable_scheduleCallback(scheduler.unstable_IdlePriority, resolve));
}

export function cleanupWeb(): void {
  root?.unmount();
  root = null;
  container?.remove();
  container = null;
}
