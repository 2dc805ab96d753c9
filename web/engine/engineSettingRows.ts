// The rows of the advanced engine panel: which values each stepper walks
// through and how a value reads. null ("automatic") is always the first stop.

import {
  ENGINE_DEPTH_MAX,
  ENGINE_DEPTH_MIN,
  ENGINE_MULTIPV_MAX,
  type EngineSettings,
  HINT_MULTIPV,
} from './engineSettings';
import {
  pikafishHashChoices,
  pikafishThreadChoices,
  pikafishUciOptions,
  type PikafishHostInfo,
} from './pikafishUciOptions';

export type EngineSettingField = keyof EngineSettings;

export interface EngineSettingRow {
  field: EngineSettingField;
  labelKey: string;
  hintKey: string;
  options: (number | null)[];
  /** How a value reads: a translation key with its parameters. */
  display(value: number | null): { key?: string; params?: Record<string, unknown>; text?: string };
}

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

export function engineSettingRows(host: PikafishHostInfo): EngineSettingRow[] {
  const auto = pikafishUciOptions(host);
  return [
    {
      field: 'threads',
      labelKey: 'play.engineThreads',
      hintKey: 'play.engineThreadsHint',
      options: [null, ...pikafishThreadChoices(host)],
      display: (v) => (v === null ? { key: 'play.engineAuto', params: { value: auto.threads } } : { text: String(v) }),
    },
    {
      field: 'hashMb',
      labelKey: 'play.engineHash',
      hintKey: 'play.engineHashHint',
      options: [null, ...pikafishHashChoices(host)],
      display: (v) =>
        v === null ? { key: 'play.engineAuto', params: { value: `${auto.hashMb} MB` } } : { text: `${v} MB` },
    },
    {
      field: 'multiPv',
      labelKey: 'play.engineMultiPv',
      hintKey: 'play.engineMultiPvHint',
      options: [null, ...range(1, ENGINE_MULTIPV_MAX)],
      display: (v) => (v === null ? { key: 'play.engineAuto', params: { value: HINT_MULTIPV } } : { text: String(v) }),
    },
    {
      field: 'depth',
      labelKey: 'play.engineDepth',
      hintKey: 'play.engineDepthHint',
      options: [null, ...range(ENGINE_DEPTH_MIN, ENGINE_DEPTH_MAX)],
      display: (v) => (v === null ? { key: 'play.engineDepthByLevel' } : { text: String(v) }),
    },
  ];
}

/** Where a value stands among the options; one that is not there stands at the first. */
export function optionIndex(options: readonly (number | null)[], value: number | null): number {
  const i = options.indexOf(value);
  return Math.max(i, 0);
}

/** The value one step away, or the same value at either end. */
export function stepOption(options: readonly (number | null)[], value: number | null, delta: -1 | 1): number | null {
  const i = optionIndex(options, value);
  const next = Math.min(options.length - 1, Math.max(0, i + delta));
  return options[next];
}
