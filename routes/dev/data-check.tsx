import { useLocalSearchParams } from 'expo-router';
import { DataCheckScreen } from '../../web/books/DataCheckScreen';

// /dev/data-check?path=<data path>&v=<version>[&bench=<runs>]: loads one content file
// (developer use); with bench, also times its loading by each route.
export default function DataCheck() {
  const { path, v, bench } = useLocalSearchParams<{ path?: string; v?: string; bench?: string }>();
  return <DataCheckScreen path={path ?? ''} version={v || undefined} benchRuns={Number(bench) || undefined} />;
}
