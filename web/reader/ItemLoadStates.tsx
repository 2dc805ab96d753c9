// What an item screen shows before its item is on the board: a spinner while
// it loads, the screen's own text when the item does not exist, and the
// offline (or dropped, redirected, too large) or load-error text for any other failure, with a button to try
// again. Book items and opening games share it.
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';
import { Stack } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { Fonts, ms, Spacing, ThemedText, usePlayAccent } from '../platform/themeKit';
import { stackOptions } from '../platform/navigation';
import type { AsyncCucState } from './useAsyncCuc';

export function isOfflineError(e: unknown): boolean {
  return (
    typeof e === 'object' &&
    e !== null &&
    (e as { name?: unknown }).name === 'DataFetchError' &&
    (e as { offline?: unknown }).offline === true
  );
}

// The text for a load that learnt no status, by the reason it failed.
const FAILURE_TEXT: Record<string, string> = {
  offline: 'common.noInternet',
  dropped: 'common.connectionDropped',
  redirect: 'common.redirectRefused',
  tooLarge: 'common.bodyTooLarge',
};

export function loadErrorKey(state: { offline: boolean; reason?: string; damaged?: true }): string {
  if (state.damaged) return 'common.itemDamaged';
  if (!state.offline) return 'common.loadError';
  return FAILURE_TEXT[state.reason ?? 'offline'] ?? 'common.noInternet';
}

export function CenteredItemScreen({
  title,
  subtitle,
  children,
}: {
  title: string;
  subtitle?: string;
  children: React.ReactNode;
}) {
  return (
    <View style={styles.center} testID="aso.screen.cuc-viewer">
      <Stack.Screen options={stackOptions({ title, subtitle }) as never} />
      {children}
    </View>
  );
}

/**
 * The screen for every state but a loaded item (null then). A missing item
 * shows `missing` under `missingTitle`.
 */
export function ItemLoadStates({
  state,
  title,
  subtitle,
  missingTitle,
  missing,
  onRetry,
}: {
  state: AsyncCucState;
  title: string;
  subtitle?: string;
  missingTitle: string;
  missing: string;
  onRetry: () => void;
}) {
  const { t } = useTranslation();
  const accent = usePlayAccent();
  if (state.kind === 'missing') {
    return (
      <CenteredItemScreen title={missingTitle}>
        <ThemedText testID="reader.missing">{missing}</ThemedText>
      </CenteredItemScreen>
    );
  }
  if (state.kind === 'error') {
    return (
      <CenteredItemScreen title={title} subtitle={subtitle}>
        <ThemedText testID="reader.error" style={styles.message}>
          {t(loadErrorKey(state))}
        </ThemedText>
        <Pressable
          testID="reader.retry"
          accessibilityRole="button"
          onPress={onRetry}
          style={({ pressed }) => [styles.retry, { backgroundColor: pressed ? accent.primaryPressed : accent.primary }]}
        >
          <ThemedText style={[styles.retryLabel, { color: accent.primaryFg }]}>{t('common.retry')}</ThemedText>
        </Pressable>
      </CenteredItemScreen>
    );
  }
  return (
    <CenteredItemScreen title={title} subtitle={subtitle}>
      <ActivityIndicator testID="reader.loading" />
    </CenteredItemScreen>
  );
}

const styles = StyleSheet.create({
  center: { flex: 1, alignItems: 'center', justifyContent: 'center', padding: Spacing.four },
  message: { textAlign: 'center' },
  retry: {
    marginTop: Spacing.three,
    minHeight: 44,
    paddingHorizontal: Spacing.four,
    borderRadius: 12,
    alignItems: 'center',
    justifyContent: 'center',
  },
  retryLabel: { fontSize: ms(15), fontWeight: 600, fontFamily: Fonts.rounded },
});
