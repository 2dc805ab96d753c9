import test from 'node:test';
import assert from 'node:assert/strict';
import { bundledWebImageSource, moduleUri, registerImage } from './imageModule';

test('packaged files resolve against the page origin, other addresses pass unchanged', () => {
  const origin = 'corvessa://app';
  const cases: [string, string | undefined, string][] = [
    ['/assets/a.webp', origin, 'corvessa://app/assets/a.webp'],
    ['./assets/a.webp', origin, 'corvessa://app/assets/a.webp'],
    ['assets/a.webp', 'corvessa://app/', 'corvessa://app/assets/a.webp'],
    ['https://example.org/a.png', origin, 'https://example.org/a.png'],
    ['data:image/png;base64,AAAA', origin, 'data:image/png;base64,AAAA'],
    ['blob:corvessa://app/1234', origin, 'blob:corvessa://app/1234'],
    // Outside a browser (no window in node) nothing changes.
    ['/assets/a.webp', undefined, '/assets/a.webp'],
  ];
  for (const [uri, o, want] of cases)
    assert.equal(bundledWebImageSource({ uri, width: 1 }, o).uri, want, `${uri} @ ${o}`);
  assert.equal(bundledWebImageSource({ uri: '/x', width: 7 }, origin).width, 7);
});

test('bundled modules give their address whatever shape the bundler chose', () => {
  assert.equal(moduleUri('/assets/s.wav'), '/assets/s.wav');
  assert.equal(moduleUri({ uri: '/assets/b.webp', width: 10, height: 12 }), '/assets/b.webp');
  assert.equal(moduleUri(42), '');
  assert.deepEqual(registerImage({ uri: '/b.webp' }, 1044, 1181), { uri: '/b.webp', width: 1044, height: 1181 });
});
