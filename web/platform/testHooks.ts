// Test builds (EXPO_PUBLIC_TEST_HOOKS=1 at export time; scripts/build.sh sets it
// for a loopback content origin) carry hooks that a shipped build must never
// have: the movable training clock and the developer check screens. Metro inlines
// the literal `process.env.EXPO_PUBLIC_…` read, so in any other build this is the
// constant false.
export const TEST_HOOKS_ENABLED = process.env.EXPO_PUBLIC_TEST_HOOKS === '1';
