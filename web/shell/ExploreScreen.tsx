// The settings and about page (tab "explore").
import type { ReactNode } from 'react';
import { Pressable, ScrollView, StyleSheet, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { ThemedText } from '../platform/ThemedText';
import { WoodScreen } from '../platform/WoodSurfaces';
import { BottomTabInset, Fonts, MaxContentWidth, Spacing, woodPanelChrome } from '../platform/theme';
import { ms } from '../platform/scale';
import { ASO } from '../platform/aso';
import { useTheme } from '../platform/useTheme';
import { ThemePreferenceControl, LocalePreferenceControl } from './PreferenceControls';
import { FeedbackPreferencePanel } from './FeedbackPreferencePanel';
import { LegalLinksPanel } from './LegalLinksPanel';
import { openMessengerSupport } from '../platform/links';
import { useAccessConfigStore } from '../platform/accessConfigStore';
// The board view's skin picker comes in from the route, so this page does not
// depend on the board's artwork.

function SectionLabel({ children }: { children: string }) {
  return (
    <ThemedText themeColor="textSecondary" style={styles.sectionLabel}>
      {children.toLocaleUpperCase()}
    </ThemedText>
  );
}

function Panel({ children }: { children: ReactNode }) {
  const theme = useTheme();
  return <View style={[styles.panel, woodPanelChrome(theme)]}>{children}</View>;
}

function Section({ label, children }: { label: string; children: ReactNode }) {
  return (
    <View style={styles.section}>
      <SectionLabel>{label}</SectionLabel>
      {children}
    </View>
  );
}

function ContactRow({ url }: { url: string }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const title = t('explore.contactMessengerTitle');
  const subtitle = t('explore.contactMessengerSubtitle');
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={`${title}. ${subtitle}`}
      accessibilityHint={subtitle}
      onPress={() => openMessengerSupport(url, 'explore')}
      style={({ pressed }) => [styles.contactRow, { opacity: pressed ? 0.65 : 1 }]}
    >
      <View style={[styles.iconTile, { backgroundColor: theme.backgroundSelected }]}>
        <Ionicons name="chatbubbles-outline" size={22} color={theme.text} />
      </View>
      <View style={styles.contactTexts}>
        <ThemedText style={styles.contactTitle}>{title}</ThemedText>
        <ThemedText themeColor="textSecondary" style={styles.contactSubtitle}>
          {subtitle}
        </ThemedText>
      </View>
      <Ionicons name="chevron-forward" size={18} color={theme.textSecondary} />
    </Pressable>
  );
}

export function ExploreScreen({ boardSkinPicker }: { boardSkinPicker?: ReactNode }) {
  const { t } = useTranslation();
  const messengerUrl = useAccessConfigStore((s) => s.messengerUrl).trim();
  return (
    <WoodScreen testID={ASO.screen.explore}>
      <ScrollView contentContainerStyle={styles.scroll}>
        <View style={styles.column}>
          <View style={styles.header}>
            <ThemedText themeColor="textSecondary" style={styles.eyebrow}>
              {t('explore.eyebrow').toLocaleUpperCase()}
            </ThemedText>
            <ThemedText style={styles.title}>{t('explore.title')}</ThemedText>
            <ThemedText themeColor="textSecondary">{t('explore.intro')}</ThemedText>
          </View>
          {messengerUrl !== '' ? (
            <Section label={t('explore.contact')}>
              <Panel>
                <ContactRow url={messengerUrl} />
              </Panel>
            </Section>
          ) : null}
          <Section label={t('explore.ui')}>
            <Panel>
              <ThemePreferenceControl embedded />
            </Panel>
          </Section>
          {boardSkinPicker ? (
            <Section label={t('explore.boardStyle')}>
              <Panel>{boardSkinPicker}</Panel>
            </Section>
          ) : null}
          <Section label={t('explore.feedback')}>
            <Panel>
              <FeedbackPreferencePanel />
            </Panel>
          </Section>
          <Section label={t('explore.language')}>
            <Panel>
              <LocalePreferenceControl embedded />
            </Panel>
          </Section>
          <Section label={t('legal.section')}>
            <LegalLinksPanel />
            <ThemedText themeColor="textSecondary" style={styles.credit}>
              {t('legal.pikafishCredit')}
            </ThemedText>
          </Section>
        </View>
      </ScrollView>
    </WoodScreen>
  );
}

const styles = StyleSheet.create({
  scroll: {
    paddingHorizontal: Spacing.three,
    paddingTop: Spacing.three,
    paddingBottom: Spacing.five + BottomTabInset,
    alignItems: 'center',
  },
  column: { width: '100%', maxWidth: MaxContentWidth, gap: Spacing.four },
  header: { gap: Spacing.one },
  eyebrow: { fontSize: ms(12), fontWeight: 700, letterSpacing: 1.4 },
  title: { fontFamily: Fonts.serif, fontSize: ms(32), lineHeight: ms(40), fontWeight: 700 },
  section: { gap: Spacing.two },
  sectionLabel: { fontSize: ms(12), fontWeight: 700, letterSpacing: 1.4 },
  panel: { borderRadius: 14, borderWidth: StyleSheet.hairlineWidth, padding: Spacing.two },
  contactRow: { flexDirection: 'row', alignItems: 'center', gap: Spacing.three, padding: Spacing.one },
  iconTile: { width: 40, height: 40, borderRadius: 10, alignItems: 'center', justifyContent: 'center' },
  contactTexts: { flex: 1, gap: 2 },
  contactTitle: { fontSize: ms(16), fontWeight: 600 },
  contactSubtitle: { fontSize: ms(13), lineHeight: ms(18) },
  credit: { fontSize: ms(13), lineHeight: ms(18) },
});
