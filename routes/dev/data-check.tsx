import { Redirect, useLocalSearchParams } from 'expo-router';
import { DataCheckScreen } from '../../web/books/DataCheckScreen';
import { TEST_HOOKS_ENABLED } from '../../web/platform/testHooks';

// Test builds only: /dev/data-check?path=<data path>&v=<version>[&bench=<runs>] loads one
// content file and shows it deciphered; with bench, also times its loading by each route.
// Any other build leads home.
export default function DataCheck() {
  const { path, v, bench } = useLocalSearchParams<{ path?: string; v?: string; bench?: string }>();
  if (!TEST_HOOKS_ENABLED) return <Redirect href="/" />;
  return <DataCheckScreen path={path ?? ''} version={v || undefined} benchRuns={Number(bench) || undefined} />;
}
