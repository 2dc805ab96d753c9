// Play preferences: which sides the engine plays, the level and the coach,
// with the migration of every older stored form.
import type { Side } from '../xiangqi/board';
import { DEFAULT_PLAY_DEPTH, canonicalPlayDepth } from './playLevels';

export type { Side };

export interface EngineSides {
  red: boolean;
  black: boolean;
}

export const DEFAULT_ENGINE_SIDES: EngineSides = { red: false, black: true };

export interface PlayPreferences {
  engineSides: EngineSides;
  depth: number;
  coach: boolean;
}

export interface PlaySession {
  engineSides: EngineSides;
  depth: number;
  flipped: boolean;
  coach: boolean;
}

export const PLAY_PREFERENCES_VERSION = 8;

type DepthTable = Readonly<Record<number, number>>;

// Each table maps the depths one older version stored to the next version's.
const TABLE_P: DepthTable = { 2: 5, 5: 10, 10: 15, 12: 5, 18: 20, 20: 10, 32: 15, 45: 20 };
const TABLE_C: DepthTable = { 10: 5, 13: 10, 16: 15, 20: 20 };
const TABLE_O: DepthTable = { 5: 5, 10: 8, 15: 11, 20: 14 };
const TABLE_D: DepthTable = { 5: 5, 8: 10, 11: 14, 14: 18 };

function mapThrough(table: DepthTable, value: number): number {
  return Object.hasOwn(table, value) ? table[value] : value;
}

export function migratePlayDepth(depth: number, fromVersion: number): number {
  if (fromVersion >= PLAY_PREFERENCES_VERSION) return depth;
  let u = depth;
  if (fromVersion < 6) u = mapThrough(fromVersion === 5 ? TABLE_C : TABLE_P, u);
  if (fromVersion < 7) u = mapThrough(TABLE_O, u);
  u = mapThrough(TABLE_D, u);
  return canonicalPlayDepth(u);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Rebuilds stored preferences of any version; anything unreadable is null. */
export function migratePlayPreferences(stored: unknown, fromVersion: number): PlayPreferences | null {
  if (!isObject(stored) || typeof stored.depth !== 'number' || !Number.isFinite(stored.depth)) return null;
  let engineSides: EngineSides;
  let coach: boolean;
  const sides = stored.engineSides;
  if (isObject(sides) && typeof sides.red === 'boolean' && typeof sides.black === 'boolean') {
    engineSides = { red: sides.red, black: sides.black };
    coach = stored.coach === true;
  } else if (stored.humanSide === 'red' || stored.humanSide === 'black') {
    engineSides = engineSidesFromHumanSide(stored.humanSide);
    coach = false;
  } else {
    return null;
  }
  const version = typeof fromVersion === 'number' && Number.isFinite(fromVersion) ? fromVersion : 0;
  return { engineSides, depth: migratePlayDepth(stored.depth, version), coach };
}

/** The store's migration: the persisted state is {preferences}. */
export function migratePlayPreferencesState(
  persisted: unknown,
  fromVersion: number,
): { preferences: PlayPreferences | null } {
  const preferences = isObject(persisted) ? persisted.preferences : undefined;
  return { preferences: migratePlayPreferences(preferences, fromVersion) };
}

export function isEngineSide(sides: EngineSides, side: Side): boolean {
  return side === 'red' ? sides.red : sides.black;
}

export function hasExclusiveHumanSide(sides: EngineSides): boolean {
  return sides.red !== sides.black;
}

export function primaryHumanSide(sides: EngineSides): Side {
  if (sides.black && !sides.red) return 'red';
  if (sides.red && !sides.black) return 'black';
  return 'red';
}

export function toggleEngineSide(sides: EngineSides, side: Side): EngineSides {
  return side === 'red' ? { ...sides, red: !sides.red } : { ...sides, black: !sides.black };
}

export function engineSidesFromHumanSide(side: Side): EngineSides {
  return side === 'red' ? { red: false, black: true } : { red: true, black: false };
}

export function playSessionFromPreferences(p: PlayPreferences): PlaySession {
  const engineSides = p.engineSides ?? DEFAULT_ENGINE_SIDES;
  return {
    engineSides,
    depth: canonicalPlayDepth(p.depth),
    flipped: primaryHumanSide(engineSides) === 'black',
    coach: p.coach === true,
  };
}

export { DEFAULT_PLAY_DEPTH };
