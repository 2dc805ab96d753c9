import { fireEvent, screen } from '@testing-library/dom';
import { act, useState } from 'react';
import i18n from '../platform/i18n';
import { cleanupWeb, renderWeb } from '../../tests/components/renderWeb';
import { EngineAdvancedSettings } from './EngineAdvancedSettings';
import { EngineBootBanner } from './EngineBootBanner';
import { DEFAULT_ENGINE_SETTINGS, type EngineSettings } from './engineSettings';

jest.mock('@expo/vector-icons/Ionicons', () => ({ __esModule: true, default: () => null }));
const mockStatus = { current: { phase: 'idle' } as Record<string, unknown> };
jest.mock('./usePikafishNnueStatus', () => ({ usePikafishNnueStatus: () => mockStatus.current }));

beforeAll(async () => {
  await i18n.changeLanguage('en');
  Object.defineProperty(globalThis.navigator, 'hardwareConcurrency', { value: 4, configurable: true });
});
afterEach(cleanupWeb);

const press = (el: HTMLElement) => act(() => void fireEvent.click(el));
const valueOf = (field: string) => screen.getByTestId(`engine.advanced.${field}.value`).textContent;
const disabled = (el: HTMLElement) => el.getAttribute('aria-disabled') === 'true';

function Harness({ initial, seen }: { initial: EngineSettings; seen: EngineSettings[] }) {
  const [value, setValue] = useState(initial);
  return (
    <EngineAdvancedSettings
      value={value}
      onChange={(next) => {
        seen.push(next);
        setValue(next);
      }}
    />
  );
}

test('closed with automatic settings; steps, disabled ends and reset', () => {
  const seen: EngineSettings[] = [];
  renderWeb(<Harness initial={{ ...DEFAULT_ENGINE_SETTINGS }} seen={seen} />);
  expect(screen.queryByTestId('engine.advanced.threads')).toBeNull();
  press(screen.getByTestId('engine.advanced.toggle'));
  expect(valueOf('threads')).toBe('Auto (2)');
  expect(valueOf('hashMb')).toBe('Auto (128 MB)');
  expect(valueOf('multiPv')).toBe('Auto (2)');
  expect(valueOf('depth')).toBe('By level');
  expect(disabled(screen.getByLabelText('Decrease Threads'))).toBe(true);
  expect(screen.queryByTestId('engine.advanced.reset')).toBeNull();

  press(screen.getByLabelText('Increase Hash memory'));
  expect(valueOf('hashMb')).toBe('16 MB');
  for (let i = 0; i < 6; i++) press(screen.getByLabelText('Increase Threads'));
  expect(valueOf('threads')).toBe('4');
  expect(disabled(screen.getByLabelText('Increase Threads'))).toBe(true);
  expect(seen.at(-1)).toEqual({ threads: 4, hashMb: 16, multiPv: null, depth: null });

  press(screen.getByTestId('engine.advanced.reset'));
  expect(seen.at(-1)).toEqual(DEFAULT_ENGINE_SETTINGS);
  expect(valueOf('threads')).toBe('Auto (2)');
});

test('opens by itself when a setting is chosen; an unknown value reads as the first option', () => {
  renderWeb(<Harness initial={{ ...DEFAULT_ENGINE_SETTINGS, depth: 12, hashMb: 48 }} seen={[]} />);
  expect(valueOf('depth')).toBe('12');
  expect(valueOf('hashMb')).toBe('Auto (128 MB)');
});

test('the boot banner shows progress while booting and errors as they stand', () => {
  mockStatus.current = { phase: 'downloading', progress: { bytesWritten: 1, fraction: 0.5 } };
  renderWeb(<EngineBootBanner isBooting errorMessage={null} />);
  expect(screen.getByTestId('engine.bootBanner.progress').textContent).toBe('Downloading Pikafish neural network… 50%');
  expect(screen.getByRole('alert')).toBeTruthy();

  mockStatus.current = { phase: 'error', message: '' };
  renderWeb(<EngineBootBanner isBooting={false} errorMessage={null} />);
  expect(screen.getByTestId('engine.bootBanner.error').textContent).toBe(
    'Could not download the Pikafish neural network. Check your connection and try again.',
  );

  mockStatus.current = { phase: 'ready', path: '/p' };
  renderWeb(<EngineBootBanner isBooting={false} errorMessage="Pikafish exited with status 1" />);
  expect(screen.getByTestId('engine.bootBanner.error').textContent).toBe('Pikafish exited with status 1');

  renderWeb(<EngineBootBanner isBooting={false} errorMessage={null} />);
  expect(screen.queryByTestId('engine.bootBanner')).toBeNull();
});
