// A card of the library lists: an accent stripe, the texts and a chevron.
import { useState } from 'react';
import { Pressable, StyleSheet, View } from 'react-native';
import { Link, type Href } from 'expo-router';
import { Fonts, Spacing, ThemedText, ms, useTheme, useThemeMode, woodPanelChrome } from '../platform/themeKit';
import { libraryAccent, type LibraryAccentKey } from './libraryAccent';
import { libraryEntryHref, type LibraryEntry } from './libraryCatalog';
import { secondaryChineseSubtitle } from './catalogOverlays';
import { useLibraryOverlay } from './useOverlays';

export type LibraryRowProps = {
  href: string;
  accentKey: LibraryAccentKey;
  title: string;
  titleZh?: string;
  description?: string;
  meta?: string;
  accessibilityLabel?: string;
  testID?: string;
};

export function LibraryRow({
  href,
  accentKey,
  title,
  titleZh,
  description,
  meta,
  accessibilityLabel,
  testID,
}: LibraryRowProps) {
  const theme = useTheme();
  const accent = libraryAccent(accentKey, useThemeMode());
  const [pressed, setPressed] = useState(false);
  const label = accessibilityLabel ?? [title, titleZh, description, meta].filter(Boolean).join('. ');
  // The link merges its props into the card; the pressed look is kept in state.
  const style = StyleSheet.flatten([
    styles.card,
    woodPanelChrome(theme),
    pressed && { borderColor: accent, opacity: 0.85 },
  ]);
  return (
    <Link href={href as Href} asChild>
      <Pressable
        accessibilityRole="link"
        accessibilityLabel={label}
        testID={testID}
        onPressIn={() => setPressed(true)}
        onPressOut={() => setPressed(false)}
        style={style}
      >
        <View style={[styles.stripe, { backgroundColor: accent }]} />
        <View style={styles.texts}>
          <ThemedText style={styles.title} numberOfLines={2}>
            {title}
          </ThemedText>
          {titleZh ? (
            <ThemedText themeColor="textSecondary" numberOfLines={1}>
              {titleZh}
            </ThemedText>
          ) : null}
          {description ? (
            <ThemedText themeColor="textSecondary" style={styles.description} numberOfLines={2}>
              {description}
            </ThemedText>
          ) : null}
          {meta ? (
            <ThemedText type="small" style={{ color: accent }}>
              {meta}
            </ThemedText>
          ) : null}
        </View>
        <ThemedText style={[styles.chevron, { color: accent }]}>›</ThemedText>
      </Pressable>
    </Link>
  );
}

export function LibraryEntryRow({ entry }: { entry: LibraryEntry }) {
  const library = useLibraryOverlay();
  const description = library.entryDescription(entry.key, entry.description);
  return (
    <LibraryRow
      href={libraryEntryHref(entry)}
      accentKey={entry.accentKey}
      title={library.entryTitle(entry.key, entry.title)}
      titleZh={secondaryChineseSubtitle(library.locale, entry.titleZh)}
      description={description || undefined}
      testID={`library.entry.${entry.key}`}
    />
  );
}

const styles = StyleSheet.create({
  card: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.three,
    borderRadius: 14,
    borderWidth: 1,
    overflow: 'hidden',
    paddingRight: Spacing.three,
  },
  stripe: { width: 5, alignSelf: 'stretch' },
  texts: { flex: 1, gap: 2, paddingVertical: Spacing.three },
  title: { fontFamily: Fonts.serif, fontSize: ms(18), lineHeight: ms(24), fontWeight: 700 },
  description: { fontSize: ms(13), lineHeight: ms(18) },
  chevron: { fontSize: ms(22) },
});
