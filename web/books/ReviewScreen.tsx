// "/review": the items due for review, then the saved ones, by book. The time
// is taken once when the screen opens.
import { useMemo, useState, useEffect } from 'react';
import { Pressable, SectionList, StyleSheet, View } from 'react-native';
import { Stack, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { Spacing, ThemedText, useTheme } from '../platform/themeKit';
import { stackOptions } from '../platform/navigation';
import { useBookmarkStore } from '../reader/bookmarkStore';
import { useCatalogOverlayBooks, useLibraryOverlay, useXqipuSessionOverlay } from '../content/useOverlays';
import { useUserBooksStore } from '../workbench/userBooksStore';
import { useTrainingProgressStore } from '../training/trainingProgressStore';
import { onClockMoved, trainingNow } from '../training/trainingClock';
import { reviewKeys, reviewSections, type ReviewRow, type ReviewSection } from '../training/reviewList';
import { bookItemOfKey, reviewRowResolver } from '../training/reviewRows';
import { DONE_GREEN } from '../platform/colors';

const DONE = DONE_GREEN;

export function ReviewScreen() {
  const { t } = useTranslation();
  const theme = useTheme();
  const router = useRouter();
  const [now, setNow] = useState(trainingNow);
  useEffect(() => onClockMoved(() => setNow(trainingNow())), []);
  const records = useTrainingProgressStore((s) => s.records);
  const bookmarks = useBookmarkStore((s) => s.bookmarks);
  const personalBooks = useUserBooksStore((s) => s.books);
  const personalItems = useUserBooksStore((s) => s.items);

  const keys = useMemo(() => reviewKeys(records, bookmarks, now), [records, bookmarks, now]);
  const bookKeys = useMemo(
    () => [...keys.due, ...keys.saved].map((k) => bookItemOfKey(k)?.bookKey).filter((k): k is string => !!k),
    [keys],
  );
  const { overlays, locale } = useCatalogOverlayBooks(bookKeys);
  const library = useLibraryOverlay();
  const sessions = useXqipuSessionOverlay();
  const sections = useMemo(
    () =>
      reviewSections(
        records,
        bookmarks,
        now,
        reviewRowResolver({
          locale,
          t,
          catalogs: overlays,
          library: library.overlay,
          sessions: sessions.overlay,
          personal: { books: personalBooks, items: personalItems },
        }),
      ).map((s) => ({ ...s, title: sectionTitle(s, t), data: s.rows })),
    [records, bookmarks, now, locale, t, overlays, library.overlay, sessions.overlay, personalBooks, personalItems],
  );

  const header = <Stack.Screen options={stackOptions({ title: t('review.title') }) as never} />;
  if (sections.length === 0) {
    return (
      <View style={[styles.fill, styles.center]} testID="aso.screen.review">
        {header}
        <ThemedText style={[styles.check, { color: DONE }]}>✓</ThemedText>
        <ThemedText themeColor="textSecondary" testID="review.empty">
          {t('review.emptyAll')}
        </ThemedText>
      </View>
    );
  }
  return (
    <View style={styles.fill} testID="aso.screen.review">
      {header}
      <SectionList
        sections={sections}
        keyExtractor={(row: ReviewRow, i) => `${row.key}#${i}`}
        stickySectionHeadersEnabled={false}
        initialNumToRender={24}
        windowSize={7}
        contentContainerStyle={styles.list}
        renderSectionHeader={({ section }) => (
          <ThemedText type="small" themeColor="textSecondary" style={styles.sectionHeader}>
            {`${section.title} · ${section.data.length}`.toLocaleUpperCase()}
          </ThemedText>
        )}
        renderItem={({ item, section }) => (
          <Pressable
            accessibilityRole="link"
            accessibilityLabel={`${section.title}: ${item.title}`}
            testID={`review.row.${item.key}`}
            onPress={() => router.push(item.href as never)}
            style={({ pressed }) => [
              styles.row,
              {
                backgroundColor: theme.backgroundElement,
                borderColor: theme.backgroundSelected,
                opacity: pressed ? 0.7 : 1,
              },
            ]}
          >
            <ThemedText style={styles.rowTitle} numberOfLines={1}>
              {item.title}
            </ThemedText>
            <ThemedText themeColor="textSecondary">›</ThemedText>
          </Pressable>
        )}
      />
    </View>
  );
}

function sectionTitle(section: ReviewSection, t: (key: string) => string): string {
  return `${t(section.kind === 'due' ? 'review.sectionDue' : 'review.sectionSaved')} · ${section.bookTitle}`;
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  center: { alignItems: 'center', justifyContent: 'center', padding: Spacing.four, gap: Spacing.two },
  check: { fontSize: 40, lineHeight: 48 },
  list: { padding: Spacing.three, gap: Spacing.one, width: '100%', maxWidth: 720, alignSelf: 'center' },
  sectionHeader: { letterSpacing: 1, marginTop: Spacing.three, marginBottom: Spacing.one },
  row: {
    flexDirection: 'row',
    alignItems: 'center',
    paddingHorizontal: Spacing.three,
    paddingVertical: Spacing.two,
    borderRadius: 10,
    borderWidth: 1,
    marginBottom: Spacing.one,
  },
  rowTitle: { flex: 1 },
});
