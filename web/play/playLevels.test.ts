import test from 'node:test';
import assert from 'node:assert/strict';
import { canonicalPlayDepth, isValidPlayDepth, levelForDepth, tierForElo, updateElo, TIER_ELO } from './playLevels';

test('levels: exact depths, legacy depths and unknown depths', () => {
  const cases: [number, string | null, number][] = [
    [5, 'Easy', 5],
    [10, 'Medium', 10],
    [14, 'Hard', 14],
    [18, 'Expert', 18],
    [12, 'Easy', 5],
    [13, 'Medium', 10],
    [16, 'Hard', 14],
    [45, 'Expert', 18],
    [7, null, 7],
    [30, null, 30],
  ];
  for (const [depth, suffix, canonical] of cases) {
    assert.equal(levelForDepth(depth)?.suffix ?? null, suffix, `level of ${depth}`);
    assert.equal(canonicalPlayDepth(depth), canonical, `canonical of ${depth}`);
    assert.equal(isValidPlayDepth(depth), suffix !== null, `valid ${depth}`);
  }
});

test('Elo updates from 1200 against each tier, halves rounded up', () => {
  const cases: [number, 'win' | 'draw' | 'loss', number][] = [
    [TIER_ELO.Medium, 'win', 1224],
    [TIER_ELO.Medium, 'draw', 1208],
    [TIER_ELO.Medium, 'loss', 1192],
    [TIER_ELO.Easy, 'win', 1208],
    [TIER_ELO.Easy, 'draw', 1192],
    [TIER_ELO.Easy, 'loss', 1176],
    [TIER_ELO.Hard, 'win', 1231],
    [TIER_ELO.Expert, 'loss', 1200],
    [TIER_ELO.Expert, 'win', 1232],
    // Equal ratings: a win gains exactly 16, a draw nothing.
    [1200, 'win', 1216],
    [1200, 'draw', 1200],
  ];
  for (const [opponent, outcome, expected] of cases) {
    assert.equal(updateElo(1200, opponent, outcome), expected, `${outcome} vs ${opponent}`);
  }
  // With K = 1 against an equal rating the change is exactly ±0.5: halves round up.
  assert.equal(updateElo(1000, 1000, 'win', 1), 1001); // 1000.5 → 1001
  assert.equal(updateElo(1000, 1000, 'loss', 1), 1000); // 999.5 → 1000
});

test('tierForElo keeps the earlier level on a tie', () => {
  const cases: [number, string][] = [
    [0, 'Easy'],
    [1200, 'Easy'],
    [1201, 'Medium'],
    [1600, 'Medium'],
    [1601, 'Hard'],
    [2000, 'Hard'],
    [2001, 'Expert'],
    [3000, 'Expert'],
  ];
  for (const [rating, tier] of cases) assert.equal(tierForElo(rating), tier, `tier of ${rating}`);
});
