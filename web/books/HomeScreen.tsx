// The home tab: the library's header with help and share buttons, the card
// that continues the last item read, then the entry cards that lead to play,
// board set-up, personal books, saved positions and review.
import { useCallback, useEffect, useMemo, useRef, useState, type ComponentProps } from 'react';
import { Pressable, ScrollView, StyleSheet, View } from 'react-native';
import { Link, type Href } from 'expo-router';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import {
  ASO,
  Fonts,
  MaxContentWidth,
  Spacing,
  ThemedText,
  WoodScreen,
  ms,
  useTheme,
  useThemeMode,
  woodPanelChrome,
} from '../platform/themeKit';
import { TourHelpButton } from '../platform/FeatureTour';
import { shareApp } from '../platform/links';
import { trackShareApp } from '../platform/analytics';
import { useAccessConfigStore } from '../platform/accessConfigStore';
import { libraryAccent } from '../content/libraryAccent';
import { useDueCount } from '../training/useDueCount';
import { badgeCount } from '../training/reviewList';
import { useTrainingProgressStore } from '../training/trainingProgressStore';
import { useCatalogVisitStore } from '../content/catalogVisitStore';
import { continueReadingRow } from './continueReading';
import { LibraryRow } from '../content/LibraryRow';
import { useCatalogOverlayBooks } from '../content/useOverlays';
import { UserBookLibraryRows } from '../workbench/UserBookLibraryRows';
import { markBoot } from '../platform/bootMarks';
import { DUE_ORANGE, ON_COLOR_TEXT } from '../platform/colors';

const DUE_BADGE = DUE_ORANGE;

type IconName = ComponentProps<typeof Ionicons>['name'];

export type HomeEntry = {
  key: string;
  titleKey: string;
  subtitleKey: string;
  icon: IconName;
  href: Href;
  /** Entries whose screen is not there yet stay out of the list. */
  available: boolean;
};

export const HOME_ENTRIES: readonly HomeEntry[] = [
  {
    key: 'play',
    titleKey: 'library.playTitle',
    subtitleKey: 'library.playSubtitle',
    icon: 'hardware-chip-outline',
    href: '/play',
    available: true,
  },
  {
    key: 'setup-board',
    titleKey: 'library.setupBoardTitle',
    subtitleKey: 'library.setupBoardSubtitleDesktop',
    icon: 'grid-outline',
    href: '/board-setup',
    available: true,
  },
  {
    key: 'add-book',
    titleKey: 'library.addBookTitle',
    subtitleKey: 'library.addBookSubtitle',
    icon: 'add-circle-outline',
    href: '/add-book',
    available: true,
  },
  {
    key: 'saved-positions',
    titleKey: 'library.savedPositionsTitle',
    subtitleKey: 'library.savedPositionsSubtitle',
    icon: 'folder-outline',
    href: '/saved-positions',
    available: true,
  },
  {
    key: 'review',
    titleKey: 'library.reviewTitle',
    subtitleKey: 'library.reviewSubtitle',
    icon: 'refresh-outline',
    href: '/review',
    available: true,
  },
];

/** How long the share button shows its check mark after the link was copied. */
export const SHARE_COPIED_MS = 2000;

export const homeEntryTestId = (key: string) => `home.entry.${key}`;

export function HomeScreen({ entries = HOME_ENTRIES }: { entries?: readonly HomeEntry[] }) {
  const { t } = useTranslation();
  const due = useDueCount();
  useEffect(() => markBoot('home shown'), []);
  return (
    <WoodScreen testID={ASO.screen.home}>
      <ScrollView contentContainerStyle={styles.scroll}>
        <View style={styles.column}>
          <View style={styles.header}>
            <View style={styles.headerTexts}>
              <ThemedText themeColor="textSecondary" style={styles.eyebrow}>
                {t('library.eyebrow').toLocaleUpperCase()}
              </ThemedText>
              <ThemedText style={styles.title}>{t('library.appTitle')}</ThemedText>
              <ThemedText themeColor="textSecondary" style={styles.subtitle}>
                {t('library.heroSubtitle')}
              </ThemedText>
            </View>
            <View style={styles.headerButtons}>
              <View style={styles.headerButton}>
                <TourHelpButton label={t('tour.help')} onPress={() => {}} />
              </View>
              <ShareAppButton />
            </View>
          </View>
          <ContinueReading />
          <View style={styles.entries}>
            {entries
              .filter((entry) => entry.available)
              .map((entry) => (
                <EntryCard key={entry.key} entry={entry} due={entry.key === 'review' ? due : 0} />
              ))}
          </View>
          <UserBookLibraryRows />
        </View>
      </ScrollView>
    </WoodScreen>
  );
}

const NO_BOOKS: readonly string[] = [];

/** The last item opened, once the visit store is restored and the book's titles are in the interface's language. */
function ContinueReading() {
  const { t } = useTranslation();
  const visitsReady = useCatalogVisitStore((s) => s._hasHydrated);
  const visit = useCatalogVisitStore((s) => s.recentVisit);
  const trainingReady = useTrainingProgressStore((s) => s._hasHydrated);
  const records = useTrainingProgressStore((s) => s.records);
  const book = visitsReady && visit ? visit.itemBookKey : null;
  const books = useMemo(() => (book ? [book] : NO_BOOKS), [book]);
  const { textFor, locale, ready } = useCatalogOverlayBooks(books);
  const row = useMemo(
    () => (visitsReady ? continueReadingRow(visit, textFor, locale, t, trainingReady ? records : null) : null),
    [visitsReady, visit, textFor, locale, t, trainingReady, records],
  );
  if (!row || (locale !== 'vi' && !ready)) return null;
  return (
    <View style={styles.continue} testID="home.continue">
      <ThemedText themeColor="textSecondary" style={styles.groupLabel}>
        {t('library.continueTitle').toLocaleUpperCase()}
      </ThemedText>
      <LibraryRow
        href={row.href}
        accentKey={row.accentKey}
        title={row.title}
        description={row.description}
        meta={row.meta}
        testID="home.continue.row"
      />
    </View>
  );
}

function ShareAppButton() {
  const { t } = useTranslation();
  const theme = useTheme();
  const shareUrl = useAccessConfigStore((s) => s.appShareUrl);
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const onPress = useCallback(async () => {
    const result = await shareApp(t('share.appIntro'), shareUrl);
    trackShareApp('home_header', result);
    if (result !== 'copied') return;
    // A second copy while the check mark shows starts the period again.
    if (timer.current) clearTimeout(timer.current);
    setCopied(true);
    timer.current = setTimeout(() => {
      timer.current = null;
      setCopied(false);
    }, SHARE_COPIED_MS);
  }, [t, shareUrl]);

  const label = copied
    ? t('library.shareAppCopied')
    : `${t('library.shareAppTitle')}. ${t('library.shareAppSubtitle')}`;
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      testID="home.shareApp"
      hitSlop={4}
      onPress={() => void onPress()}
      style={({ pressed }) => [styles.headerButton, { opacity: pressed ? 0.5 : 1 }]}
    >
      <Ionicons name={copied ? 'checkmark' : 'share-social-outline'} size={22} color={theme.text} />
    </Pressable>
  );
}

function EntryCard({ entry, due }: { entry: HomeEntry; due: number }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const accent = libraryAccent('vkr', useThemeMode());
  const [pressed, setPressed] = useState(false);
  const title = t(entry.titleKey);
  const subtitle = due > 0 ? t('library.reviewDueSubtitle', { count: due }) : t(entry.subtitleKey);
  // The link merges its props into the card, and it can only merge a plain
  // style object, so the pressed look is kept in state.
  const cardStyle = StyleSheet.flatten([styles.card, woodPanelChrome(theme), pressed && { borderColor: accent }]);
  return (
    <Link href={entry.href} asChild>
      <Pressable
        accessibilityRole="link"
        accessibilityLabel={`${title}. ${subtitle}`}
        testID={homeEntryTestId(entry.key)}
        onPressIn={() => setPressed(true)}
        onPressOut={() => setPressed(false)}
        style={cardStyle}
      >
        <View style={[styles.iconTile, { backgroundColor: theme.backgroundSelected }]}>
          <Ionicons name={entry.icon} size={22} color={accent} />
        </View>
        <View style={styles.cardTexts}>
          <ThemedText style={styles.cardTitle} numberOfLines={1}>
            {title}
          </ThemedText>
          <ThemedText themeColor="textSecondary" style={styles.cardSubtitle} numberOfLines={2}>
            {subtitle}
          </ThemedText>
        </View>
        {due > 0 ? (
          <View style={styles.badge} testID={`${homeEntryTestId(entry.key)}.badge`}>
            <ThemedText style={styles.badgeText}>{badgeCount(due)}</ThemedText>
          </View>
        ) : null}
        <Ionicons name="chevron-forward" size={18} color={theme.textSecondary} />
      </Pressable>
    </Link>
  );
}

const styles = StyleSheet.create({
  scroll: {
    paddingHorizontal: Spacing.three,
    paddingTop: Spacing.three,
    paddingBottom: Spacing.five,
    alignItems: 'center',
  },
  column: { width: '100%', maxWidth: MaxContentWidth, gap: Spacing.four },
  header: { flexDirection: 'row', alignItems: 'flex-start', gap: Spacing.three },
  headerTexts: { flex: 1, gap: Spacing.one },
  eyebrow: { fontSize: ms(12), fontWeight: 700, letterSpacing: 1.4 },
  title: { fontFamily: Fonts.serif, fontSize: ms(32), lineHeight: ms(40), fontWeight: 700 },
  subtitle: { fontSize: ms(15), lineHeight: ms(22) },
  headerButtons: { flexDirection: 'row', gap: Spacing.one },
  headerButton: { width: 40, height: 40, borderRadius: 20, alignItems: 'center', justifyContent: 'center' },
  entries: { gap: Spacing.two },
  continue: { gap: Spacing.two },
  groupLabel: { fontSize: ms(12), fontWeight: 700, letterSpacing: 1.2 },
  card: {
    flexDirection: 'row',
    alignItems: 'center',
    gap: Spacing.three,
    padding: Spacing.three,
    borderRadius: 14,
    borderWidth: 1,
  },
  iconTile: { width: 44, height: 44, borderRadius: 12, alignItems: 'center', justifyContent: 'center' },
  cardTexts: { flex: 1, gap: 2 },
  cardTitle: { fontFamily: Fonts.serif, fontSize: ms(18), lineHeight: ms(24), fontWeight: 700 },
  cardSubtitle: { fontSize: ms(13), lineHeight: ms(18) },
  badge: {
    minWidth: 24,
    height: 24,
    borderRadius: 12,
    paddingHorizontal: 6,
    alignItems: 'center',
    justifyContent: 'center',
    backgroundColor: DUE_BADGE,
  },
  badgeText: { color: ON_COLOR_TEXT, fontSize: ms(12), lineHeight: ms(16), fontWeight: 700 },
});
