// A developer screen that loads one content file through the data client and
// shows what came back: the parsed value, or the error with its kind. It is
// how the whole content path (origin, host, envelope, cache) is checked on the
// real application; the reader builds on the same calls.
import { useCallback, useEffect, useState } from 'react';
import { Pressable, ScrollView, StyleSheet, View } from 'react-native';
import { Stack } from 'expo-router';
import { ThemedText } from '../platform/ThemedText';
import { Spacing } from '../platform/theme';
import { stackOptions } from '../platform/navigation';
import {
  DataFetchError,
  clearEncryptedCucCache,
  decryptDataJson,
  getDataBaseUrl,
  loadEncryptedCuc,
  peekEncryptedCuc,
  webFetchBytes,
} from '../content/dataClient';
import { versionedDataUrl } from '../content/dataPaths';

type Outcome =
  | { state: 'loading' }
  | { state: 'loaded'; value: unknown; fromCache: boolean; ms: number }
  | { state: 'failed'; name: string; message: string; offline?: boolean; status?: number };

function describe(e: unknown): Outcome {
  if (e instanceof DataFetchError) {
    return { state: 'failed', name: e.name, message: e.message, offline: e.offline, status: e.status };
  }
  if (e instanceof Error) return { state: 'failed', name: e.name, message: e.message };
  return { state: 'failed', name: 'Error', message: String(e) };
}

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid]! : (s[mid - 1]! + s[mid]!) / 2;
}

/**
 * Loads the file `runs` times by each route, from the network every time:
 * through the data client (the host's command in the desktop web view) and
 * through the web view's own fetch. Milliseconds per load, median.
 */
async function timeRoutes(path: string, version: string | undefined, runs: number) {
  const client: number[] = [];
  const web: number[] = [];
  const url = versionedDataUrl(await getDataBaseUrl(), path, version);
  for (let i = 0; i < runs; i++) {
    clearEncryptedCucCache();
    let t = performance.now();
    await loadEncryptedCuc(path, version);
    client.push(performance.now() - t);
    t = performance.now();
    JSON.parse(await decryptDataJson(await webFetchBytes(url)));
    web.push(performance.now() - t);
  }
  return { runs, hostMs: median(client), webMs: median(web) };
}

export function DataCheckScreen({ path, version, benchRuns }: { path: string; version?: string; benchRuns?: number }) {
  const [outcome, setOutcome] = useState<Outcome>({ state: 'loading' });
  const [bench, setBench] = useState<string | null>(null);

  const load = useCallback(async () => {
    setOutcome({ state: 'loading' });
    const fromCache = peekEncryptedCuc(path, version) !== undefined;
    const started = Date.now();
    try {
      const value = await loadEncryptedCuc(path, version);
      setOutcome({ state: 'loaded', value, fromCache, ms: Date.now() - started });
    } catch (e) {
      setOutcome(describe(e));
    }
  }, [path, version]);

  useEffect(() => {
    void load();
  }, [load]);

  useEffect(() => {
    if (!benchRuns || outcome.state !== 'loaded' || bench !== null) return;
    setBench('running');
    timeRoutes(path, version, benchRuns).then(
      (r) => setBench(JSON.stringify(r)),
      (e: unknown) => setBench(JSON.stringify({ error: describe(e) })),
    );
  }, [benchRuns, outcome.state, bench, path, version]);

  return (
    <View style={styles.fill} testID="dev.dataCheck">
      <Stack.Screen options={stackOptions({ title: 'Content check' }) as never} />
      <ScrollView contentContainerStyle={styles.body}>
        <ThemedText type="smallBold" testID="dev.dataCheck.path">
          {path}
          {version ? `?v=${version}` : ''}
        </ThemedText>
        <ThemedText testID="dev.dataCheck.state">
          {outcome.state === 'loading' && 'Loading…'}
          {outcome.state === 'loaded' && `Loaded${outcome.fromCache ? ' from memory' : ''} in ${outcome.ms} ms`}
          {outcome.state === 'failed' &&
            `${outcome.name}${outcome.status !== undefined ? ` (status ${outcome.status})` : ''}${
              outcome.offline ? ' (offline)' : ''
            }`}
        </ThemedText>
        {outcome.state === 'failed' && <ThemedText testID="dev.dataCheck.error">{outcome.message}</ThemedText>}
        {outcome.state === 'loaded' && (
          <ThemedText testID="dev.dataCheck.value" type="code">
            {JSON.stringify(outcome.value, null, 2)}
          </ThemedText>
        )}
        {bench !== null && <ThemedText testID="dev.dataCheck.bench">{bench}</ThemedText>}
        <Pressable
          accessibilityRole="button"
          testID="dev.dataCheck.reload"
          onPress={() => void load()}
          style={styles.button}
        >
          <ThemedText type="smallBold">Load again</ThemedText>
        </Pressable>
      </ScrollView>
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  body: { padding: Spacing.four, gap: Spacing.three },
  button: {
    alignSelf: 'flex-start',
    paddingHorizontal: Spacing.four,
    paddingVertical: Spacing.two,
    borderRadius: 8,
    borderWidth: 1,
    borderColor: 'rgba(0,0,0,0.3)',
  },
});
