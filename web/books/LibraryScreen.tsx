// The catalogue tab ("/library"): the library's books in five sections, one tab each.
import { useState } from 'react';
import { Pressable, ScrollView, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import { Fonts, MaxContentWidth, Spacing, ThemedText, WoodScreen, ms, useThemeMode } from '../platform/themeKit';
import { getLibraryEntry, getLibrarySections } from '../content/libraryCatalog';
import { secondaryChineseSubtitle } from '../content/catalogOverlays';
import { useLibraryOverlay } from '../content/useOverlays';
import { libraryAccent } from '../content/libraryAccent';
import { LibraryEntryRow } from '../content/LibraryRow';

export function LibraryScreen() {
  const { t } = useTranslation();
  const library = useLibraryOverlay();
  const accent = libraryAccent('vkr', useThemeMode());
  const sections = getLibrarySections();
  const [tab, setTab] = useState(0);
  const section = sections[tab];
  return (
    <WoodScreen testID="aso.screen.library">
      <View style={styles.column}>
        <View style={styles.header}>
          <ThemedText style={styles.title}>{t('library.catalogTitle')}</ThemedText>
          <ThemedText themeColor="textSecondary">{t('library.catalogSubtitle')}</ThemedText>
        </View>
        <ScrollView
          horizontal
          showsHorizontalScrollIndicator={false}
          style={styles.tabBar}
          contentContainerStyle={styles.tabs}
        >
          {sections.map((s, i) => (
            <Pressable
              key={s.id}
              accessibilityRole="tab"
              aria-selected={i === tab}
              onPress={() => setTab(i)}
              testID={`library.tab.${s.id}`}
              style={[styles.tab, i === tab && { borderBottomColor: accent }]}
            >
              <ThemedText type={i === tab ? 'smallBold' : 'small'} style={i === tab ? { color: accent } : undefined}>
                {library.sectionTitle(s.id, s.title)}
              </ThemedText>
            </Pressable>
          ))}
        </ScrollView>
      </View>
      <ScrollView contentContainerStyle={styles.scroll} testID={`library.section.${section.id}`}>
        <View style={styles.column}>
          <View style={styles.sectionTitleRow}>
            <ThemedText style={styles.sectionTitle}>{library.sectionTitle(section.id, section.title)}</ThemedText>
            {secondaryChineseSubtitle(library.locale, section.titleZh) ? (
              <ThemedText themeColor="textSecondary">
                {secondaryChineseSubtitle(library.locale, section.titleZh)}
              </ThemedText>
            ) : null}
          </View>
          {section.entryKeys.map((key) => {
            const entry = getLibraryEntry(key);
            return entry ? <LibraryEntryRow key={key} entry={entry} /> : null;
          })}
        </View>
      </ScrollView>
    </WoodScreen>
  );
}

const styles = StyleSheet.create({
  column: {
    width: '100%',
    maxWidth: MaxContentWidth,
    alignSelf: 'center',
    gap: Spacing.two,
    paddingHorizontal: Spacing.three,
  },
  header: { paddingTop: Spacing.three, gap: Spacing.one },
  title: { fontFamily: Fonts.serif, fontSize: ms(28), lineHeight: ms(36), fontWeight: 700 },
  tabBar: { flexGrow: 0 },
  tabs: { gap: Spacing.two },
  tab: {
    paddingVertical: Spacing.two,
    paddingHorizontal: Spacing.two,
    borderBottomWidth: 2,
    borderBottomColor: 'transparent',
  },
  scroll: { paddingTop: Spacing.two, paddingBottom: Spacing.five },
  sectionTitleRow: { flexDirection: 'row', alignItems: 'baseline', gap: Spacing.two, flexWrap: 'wrap' },
  sectionTitle: { fontFamily: Fonts.serif, fontSize: ms(20), fontWeight: 700 },
});
