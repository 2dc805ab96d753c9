// A developer screen that shows one book's catalogue titles and one item's
// comments in the interface language, with buttons that switch the language:
// the whole overlay path (lazy title pieces, comment files from the origin,
// cleaning and translation) checked on the real application. Every text is
// shown as plain text.
import { useEffect, useState } from 'react';
import { Pressable, ScrollView, StyleSheet, View } from 'react-native';
import { Stack } from 'expo-router';
import { ThemedText } from '../platform/ThemedText';
import { errorText } from '../platform/host/hostBridge';
import { Spacing } from '../platform/theme';
import { stackOptions } from '../platform/navigation';
import { LOCALE_CODES } from '../platform/locale';
import { useLocaleStore } from '../platform/localeStore';
import type { Cuc } from '../xiangqi/cuc';
import { CUC_PROSE_FIELDS } from '../xiangqi/cuc';
import { getBookIndex, isBookKey, loadItem } from '../content/bookRegistry';
import { bookTitlePath, chapterTitlePath, itemTitlePath } from '../content/catalogOverlays';
import { localizeCuc } from '../content/commentOverlays';
import { useCatalogOverlay, useCommentOverlay } from '../content/useOverlays';

/** Prose of a record in reading order: every prose field, depth first. */
function proseOf(node: unknown, out: string[] = []): string[] {
  if (Array.isArray(node)) node.forEach((n) => proseOf(n, out));
  else if (node && typeof node === 'object') {
    const obj = node as Record<string, unknown>;
    for (const f of CUC_PROSE_FIELDS) if (typeof obj[f] === 'string') out.push(obj[f] as string);
    for (const v of Object.values(obj)) if (v && typeof v === 'object') proseOf(v, out);
  }
  return out;
}

type ItemState = { state: 'loading' } | { state: 'loaded'; cuc: Cuc | null } | { state: 'failed'; message: string };

export function OverlayCheckScreen({ bookKey, itemId }: { bookKey: string; itemId: number }) {
  const known = isBookKey(bookKey);
  const index = known ? getBookIndex(bookKey) : null;
  const catalog = useCatalogOverlay(known ? bookKey : null);
  const comments = useCommentOverlay(known ? bookKey : null);
  const [item, setItem] = useState<ItemState>({ state: 'loading' });

  useEffect(() => {
    if (!known) return;
    let current = true;
    loadItem(bookKey, itemId).then(
      (cuc) => current && setItem({ state: 'loaded', cuc }),
      (e: unknown) => current && setItem({ state: 'failed', message: errorText(e) }),
    );
    return () => {
      current = false;
    };
  }, [bookKey, itemId, known]);

  if (!index) return <ThemedText testID="overlay.unknown">{`Unknown book: ${bookKey}`}</ThemedText>;
  const localized =
    item.state === 'loaded' && item.cuc && comments.ready
      ? localizeCuc(item.cuc, comments.locale, comments.overlay)
      : null;

  return (
    <ScrollView contentContainerStyle={styles.page}>
      <Stack.Screen options={stackOptions({ title: 'Overlays' })} />
      <View style={styles.row}>
        {LOCALE_CODES.map((code) => (
          <Pressable
            key={code}
            testID={`overlay.locale.${code}`}
            onPress={() => useLocaleStore.getState().setPreference(code)}
            style={styles.button}
          >
            <ThemedText>{code}</ThemedText>
          </Pressable>
        ))}
      </View>
      <ThemedText testID="overlay.state">{`${catalog.locale} ${catalog.ready && comments.ready ? 'ready' : 'loading'}`}</ThemedText>
      <ThemedText testID="overlay.bookTitle">{catalog.text(bookTitlePath(), index.title)}</ThemedText>
      {index.groups.slice(0, 2).map((g) => (
        <ThemedText key={g.key} testID={`overlay.chapter.${g.key}`}>
          {catalog.text(chapterTitlePath(g.key), g.title)}
        </ThemedText>
      ))}
      {index.items.slice(0, 3).map((it) => (
        <ThemedText key={it.id} testID={`overlay.item.${it.id}`}>
          {catalog.text(itemTitlePath(it.id), it.title)}
        </ThemedText>
      ))}
      {item.state === 'failed' ? <ThemedText testID="overlay.itemError">{item.message}</ThemedText> : null}
      {item.state === 'loaded' && !item.cuc ? <ThemedText testID="overlay.itemMissing">missing</ThemedText> : null}
      {localized
        ? proseOf(localized).map((text, i) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: the comments are numbered by their place in the item.
            <ThemedText key={i} testID={`overlay.comment.${i}`}>
              {text}
            </ThemedText>
          ))
        : null}
      {localized ? <ThemedText testID="overlay.commentCount">{String(proseOf(localized).length)}</ThemedText> : null}
    </ScrollView>
  );
}

const styles = StyleSheet.create({
  page: { padding: Spacing.four, gap: Spacing.two },
  row: { flexDirection: 'row', gap: Spacing.two },
  button: { paddingHorizontal: Spacing.three, paddingVertical: Spacing.two, borderWidth: 1, borderRadius: 6 },
});
