// Paging between the items of a book: the bar with its two buttons, the busy
// flag that lasts until the next item is on screen, and the body that is
// covered while it waits.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { ActivityIndicator, Pressable, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { Spacing, ThemedText, useTheme } from './themeKit';
import { useFeedbackPreferenceStore } from './feedbackPreferenceStore';

export const ITEM_SWITCH_MS = 140;

export type PagerBusy = 'prev' | 'next' | null;

function selectionHaptic(): void {
  // The web view's vibration, where there is one; nothing otherwise.
  try {
    (globalThis.navigator as Navigator | undefined)?.vibrate?.(8);
  } catch {
    // no vibration here
  }
}

export function useItemPagerSwitch(
  itemId: number | string,
  onPrev?: (() => void) | null,
  onNext?: (() => void) | null,
) {
  const [busy, setBusy] = useState<PagerBusy>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new item id is what ends the busy state.
  useEffect(() => {
    // A revalidating item keeps the old one on screen, so the flag clears only once the new id is shown.
    const timer = setTimeout(() => setBusy(null), ITEM_SWITCH_MS);
    return () => clearTimeout(timer);
  }, [itemId]);
  const press = useCallback((dir: 'prev' | 'next', handler?: (() => void) | null) => {
    if (!handler) return;
    setBusy(dir);
    if (useFeedbackPreferenceStore.getState().hapticsEnabled) selectionHaptic();
    handler();
  }, []);
  return {
    busy,
    onPrev: onPrev ? () => press('prev', onPrev) : null,
    onNext: onNext ? () => press('next', onNext) : null,
  };
}

export function ItemPagerBar({
  onPrev,
  onNext,
  busy,
  flush,
}: {
  onPrev?: (() => void) | null;
  onNext?: (() => void) | null;
  busy: PagerBusy;
  flush?: boolean;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  if (!onPrev && !onNext) return null;
  const button = (dir: 'prev' | 'next', handler: (() => void) | null | undefined) => {
    const disabled = !handler || busy !== null;
    const loading = busy === dir;
    const label = loading ? t('common.loading') : t(dir === 'prev' ? 'book.prevItem' : 'book.nextItem');
    const icon = loading ? (
      <ActivityIndicator size="small" color={theme.text} />
    ) : (
      <Ionicons name={dir === 'prev' ? 'chevron-back' : 'chevron-forward'} size={18} color={theme.text} />
    );
    return (
      <Pressable
        key={dir}
        accessibilityRole="button"
        aria-disabled={disabled}
        aria-busy={loading}
        disabled={disabled}
        onPress={handler ?? undefined}
        testID={`reader.pager.${dir}`}
        style={({ pressed }) => [
          styles.pagerButton,
          { borderColor: theme.backgroundSelected, opacity: !handler ? 0.3 : pressed ? 0.6 : 1 },
        ]}
      >
        {dir === 'prev' ? icon : null}
        <ThemedText type="smallBold">{label}</ThemedText>
        {dir === 'next' ? icon : null}
      </Pressable>
    );
  };
  return (
    <View
      style={[
        styles.pager,
        flush ? null : { paddingHorizontal: Spacing.two, borderTopWidth: 1, borderColor: theme.backgroundSelected },
      ]}
    >
      {button('prev', onPrev)}
      {button('next', onNext)}
    </View>
  );
}

export function ItemSwitchBody({
  itemId,
  busy,
  children,
}: {
  itemId: number | string;
  busy: PagerBusy;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  const theme = useTheme();
  return (
    <View key={String(itemId)} style={styles.fill}>
      {children}
      {busy ? (
        <View style={[StyleSheet.absoluteFill, styles.cover]} pointerEvents="auto">
          <View
            accessibilityRole="progressbar"
            accessibilityLabel={t('common.loading')}
            style={[styles.chip, { backgroundColor: theme.backgroundElement }]}
          >
            <ActivityIndicator size="small" color={theme.text} />
          </View>
        </View>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  pager: { flexDirection: 'row', gap: Spacing.two, paddingVertical: Spacing.one, height: 44, alignItems: 'center' },
  pagerButton: {
    flex: 1,
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'center',
    gap: Spacing.one,
    borderWidth: 1,
    borderRadius: 8,
    paddingVertical: Spacing.one,
  },
  cover: { alignItems: 'center', justifyContent: 'center', zIndex: 20 },
  chip: { padding: Spacing.two, borderRadius: 16 },
});
