import test from 'node:test';
import assert from 'node:assert/strict';

import { DEFAULT_ENGINE_SETTINGS, normalizeEngineSettings } from './engineSettings';
import {
  pikafishHashChoices,
  pikafishThreadChoices,
  pikafishUciOptionCommands,
  pikafishUciOptions,
  resolvePikafishUciOptions,
} from './pikafishUciOptions';

test('normalizeEngineSettings keeps valid integers and makes the rest automatic', () => {
  const cases: [unknown, unknown][] = [
    [
      { threads: 0, hashMb: 64, multiPv: 9, depth: 12.5 },
      { threads: null, hashMb: 64, multiPv: null, depth: null },
    ],
    [
      { threads: 1024, hashMb: 65536, multiPv: 5, depth: 30 },
      { threads: 1024, hashMb: 65536, multiPv: 5, depth: 30 },
    ],
    [
      { threads: 1025, hashMb: 0, multiPv: 0, depth: 31 },
      { threads: null, hashMb: null, multiPv: null, depth: null },
    ],
    [
      { threads: '4', hashMb: null, depth: 1 },
      { threads: null, hashMb: null, multiPv: null, depth: 1 },
    ],
    [{ threads: Number.NaN, hashMb: Infinity, multiPv: true }, DEFAULT_ENGINE_SETTINGS],
    [null, DEFAULT_ENGINE_SETTINGS],
    ['text', DEFAULT_ENGINE_SETTINGS],
    [[1, 2], DEFAULT_ENGINE_SETTINGS],
    [undefined, DEFAULT_ENGINE_SETTINGS],
  ];
  for (const [stored, want] of cases) assert.deepEqual(normalizeEngineSettings(stored), want, JSON.stringify(stored));
});

test('automatic threads follow the processor count, hash stays 128', () => {
  const host = (n: number | null) => ({ platform: 'web', totalMemory: null, hardwareConcurrency: n });
  const cases: [number | null, number][] = [
    [12, 6],
    [32, 8],
    [1, 1],
    [2, 1],
    [3, 1],
    [7.9, 3],
    [null, 2],
    [0, 2],
    [-4, 2],
    [Infinity, 2],
  ];
  for (const [cores, threads] of cases) {
    assert.deepEqual(pikafishUciOptions(host(cores)), { threads, hashMb: 128 }, String(cores));
  }
  assert.deepEqual(resolvePikafishUciOptions(host(12), { threads: null, hashMb: 512 }), { threads: 6, hashMb: 512 });
  assert.deepEqual(resolvePikafishUciOptions(host(12), { threads: 3, hashMb: null }), { threads: 3, hashMb: 128 });
  assert.deepEqual(pikafishUciOptionCommands({ threads: 3, hashMb: 64 }), [
    'setoption name Threads value 3',
    'setoption name Hash value 64',
  ]);
});

test('thread choices run to the processor count, 8 when unknown', () => {
  const host = (n: number | null) => ({ platform: 'web', totalMemory: null, hardwareConcurrency: n });
  assert.deepEqual(pikafishThreadChoices(host(4)), [1, 2, 3, 4]);
  assert.deepEqual(pikafishThreadChoices(host(6.7)), [1, 2, 3, 4, 5, 6]);
  assert.deepEqual(pikafishThreadChoices(host(null)), [1, 2, 3, 4, 5, 6, 7, 8]);
  assert.deepEqual(pikafishThreadChoices(host(0)), [1, 2, 3, 4, 5, 6, 7, 8]);
  assert.deepEqual(pikafishHashChoices(host(4)), [16, 32, 64, 128, 256, 512, 1024]);
});
