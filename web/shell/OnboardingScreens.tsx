// The full-window screens of the boot: forced update, first-run language
// choice and the introduction.
import { useEffect, useRef, useState } from 'react';
import {
  Pressable,
  ScrollView,
  StyleSheet,
  View,
  useWindowDimensions,
  type NativeScrollEvent,
  type NativeSyntheticEvent,
} from 'react-native';
import { useTranslation } from 'react-i18next';
import Ionicons from '@expo/vector-icons/Ionicons';
import { ThemedText } from '../platform/ThemedText';
import { Fonts, ONBOARDING_ACCENT, ONBOARDING_BUTTON_LABEL, ONBOARDING_STEP_BACKING, Spacing } from '../platform/theme';
import { ms } from '../platform/scale';
import { useTheme } from '../platform/useTheme';
import { openExternalUrl } from '../platform/links';
import { applyLocale } from '../platform/i18n';
import { LANGUAGE_NAMES, LOCALE_CODES, resolveLocale, type LocaleCode } from '../platform/locale';
import { useLocaleStore } from '../platform/localeStore';
import { trackAppIntroDone, trackPreferenceChange } from '../platform/analytics';
import type { ForceUpdateInfo } from '../platform/remoteSettings';
import { currentSlideIndex } from './slides';

export function ForceUpdateScreen({ info }: { info: ForceUpdateInfo }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const url = info.storeUrl.trim();
  const disabled = url === '';
  return (
    <View style={styles.forceRoot}>
      <ThemedText type="subtitle" style={styles.forceTitle}>
        {t('forceUpdate.title')}
      </ThemedText>
      <ThemedText themeColor="textSecondary" style={styles.forceMessage}>
        {t('forceUpdate.message', { current: info.currentVersion, minimum: info.minimumVersion })}
      </ThemedText>
      <ThemedText themeColor="textSecondary" style={styles.forceVersion}>
        {t('forceUpdate.currentVersion', { version: info.currentVersion })}
      </ThemedText>
      <Pressable
        accessibilityRole="button"
        disabled={disabled}
        onPress={() => void openExternalUrl(url).catch(() => {})}
        style={({ pressed }) => [
          styles.forceButton,
          { backgroundColor: disabled ? theme.backgroundSelected : ONBOARDING_ACCENT, opacity: pressed ? 0.88 : 1 },
        ]}
      >
        <ThemedText style={styles.buttonLabel}>{t('forceUpdate.button')}</ThemedText>
      </Pressable>
      {disabled ? (
        <ThemedText themeColor="textSecondary" style={styles.forceVersion}>
          {t('forceUpdate.missingStoreUrl')}
        </ThemedText>
      ) : null}
    </View>
  );
}

export const LANGUAGE_OPTIONS: readonly { value: LocaleCode; label: string; hint: string }[] = LOCALE_CODES.map(
  (value) => ({
    value,
    label: LANGUAGE_NAMES[value].native,
    hint: LANGUAGE_NAMES[value].english,
  }),
);

export function LanguageOnboardingScreen() {
  const { t } = useTranslation();
  const theme = useTheme();
  const complete = useLocaleStore((s) => s.completeLocaleOnboarding);
  const [selected, setSelected] = useState<LocaleCode>(() => resolveLocale('system'));
  // The page previews the chosen language at once.
  useEffect(() => applyLocale(selected), [selected]);
  return (
    <ScrollView contentContainerStyle={styles.centerScroll}>
      <View style={styles.narrow}>
        <ThemedText themeColor="textSecondary" style={styles.eyebrow}>
          {t('library.appTitle').toLocaleUpperCase()}
        </ThemedText>
        <ThemedText style={styles.serifTitle}>{t('languageOnboarding.title')}</ThemedText>
        <ThemedText themeColor="textSecondary">{t('languageOnboarding.subtitle')}</ThemedText>
        <View accessibilityRole="radiogroup" style={styles.options}>
          {LANGUAGE_OPTIONS.map((o) => {
            const isSelected = o.value === selected;
            return (
              <Pressable
                key={o.value}
                testID={`language.${o.value}`}
                accessibilityRole="radio"
                accessibilityState={{ checked: isSelected }}
                aria-checked={isSelected}
                onPress={() => setSelected(o.value)}
                style={[
                  styles.option,
                  {
                    borderColor: isSelected ? ONBOARDING_ACCENT : theme.backgroundSelected,
                    backgroundColor: theme.background,
                  },
                ]}
              >
                <View style={styles.optionTexts}>
                  <ThemedText style={styles.optionLabel}>{o.label}</ThemedText>
                  {o.hint !== o.label ? <ThemedText themeColor="textSecondary">{o.hint}</ThemedText> : null}
                </View>
                <View
                  style={[styles.radio, { borderColor: isSelected ? ONBOARDING_ACCENT : theme.backgroundSelected }]}
                >
                  {isSelected ? <View style={styles.radioDot} /> : null}
                </View>
              </Pressable>
            );
          })}
        </View>
        <Pressable
          testID="language.continue"
          accessibilityRole="button"
          onPress={() => {
            complete(selected);
            trackPreferenceChange('locale', selected);
          }}
          style={({ pressed }) => [styles.primary, { opacity: pressed ? 0.88 : 1 }]}
        >
          <ThemedText style={styles.buttonLabel}>{t('languageOnboarding.continue')}</ThemedText>
        </Pressable>
      </View>
    </ScrollView>
  );
}

const SLIDES = [
  { key: 'tactics', icon: 'flash-outline' },
  { key: 'endgame', icon: 'flag-outline' },
  { key: 'middlegame', icon: 'shield-half-outline' },
  { key: 'opening', icon: 'map-outline' },
] as const;

export function AppIntroScreen({ onDone, source = 'onboarding' }: { onDone?: () => void; source?: string }) {
  const { t } = useTranslation();
  const theme = useTheme();
  const { width } = useWindowDimensions();
  const scroller = useRef<ScrollView>(null);
  const [index, setIndex] = useState(0);
  const lastPage = useRef(1);
  const finished = useRef(false);
  const completeAppIntro = useLocaleStore((s) => s.completeAppIntro);
  const isLast = index === SLIDES.length - 1;

  const show = (i: number) => {
    setIndex(i);
    lastPage.current = i + 1;
  };
  const finish = (outcome: 'completed' | 'skipped') => {
    if (finished.current) return;
    finished.current = true;
    trackAppIntroDone(outcome, lastPage.current, source);
    completeAppIntro();
    onDone?.();
  };
  const onScroll = (e: NativeSyntheticEvent<NativeScrollEvent>) => {
    const i = currentSlideIndex(e.nativeEvent.contentOffset.x, width, SLIDES.length);
    if (i >= 0 && i !== index) show(i);
  };
  const next = () => {
    const i = Math.min(index + 1, SLIDES.length - 1);
    scroller.current?.scrollTo({ x: i * width, animated: true });
    show(i);
  };

  return (
    <View style={styles.introRoot}>
      <View style={styles.topBar}>
        <ThemedText themeColor="textSecondary" style={styles.eyebrow}>
          {t('library.appTitle').toLocaleUpperCase()}
        </ThemedText>
        {!isLast ? (
          <Pressable testID="intro.skip" accessibilityRole="button" onPress={() => finish('skipped')} hitSlop={8}>
            <ThemedText themeColor="textSecondary" style={styles.skip}>
              {t('appIntro.skip')}
            </ThemedText>
          </Pressable>
        ) : null}
      </View>
      <ScrollView
        ref={scroller}
        horizontal
        pagingEnabled
        bounces={false}
        showsHorizontalScrollIndicator={false}
        onScroll={onScroll}
        scrollEventThrottle={16}
        style={styles.slides}
      >
        {SLIDES.map((slide, i) => (
          <View key={slide.key} style={[styles.slide, { width }]}>
            <View style={styles.slideContent}>
              <View style={[styles.iconCircle, { backgroundColor: theme.backgroundElement }]}>
                <Ionicons name={slide.icon} size={52} color={ONBOARDING_ACCENT} />
              </View>
              <ThemedText style={styles.step}>
                {t('appIntro.step', { current: i + 1, total: SLIDES.length }).toLocaleUpperCase()}
              </ThemedText>
              <ThemedText style={styles.slideTitle}>{t(`appIntro.slides.${slide.key}.title`)}</ThemedText>
              <ThemedText themeColor="textSecondary" style={styles.slideBody}>
                {t(`appIntro.slides.${slide.key}.body`)}
              </ThemedText>
            </View>
          </View>
        ))}
      </ScrollView>
      <View style={styles.footer}>
        <View style={styles.dots}>
          {SLIDES.map((s, i) => (
            <View
              key={s.key}
              style={[
                styles.dot,
                i === index
                  ? { width: 22, backgroundColor: ONBOARDING_ACCENT }
                  : { width: 8, backgroundColor: theme.backgroundSelected },
              ]}
            />
          ))}
        </View>
        <Pressable
          testID="intro.next"
          accessibilityRole="button"
          onPress={() => (isLast ? finish('completed') : next())}
          style={({ pressed }) => [styles.primary, styles.introButton, { opacity: pressed ? 0.88 : 1 }]}
        >
          <ThemedText style={styles.buttonLabel}>{t(isLast ? 'appIntro.start' : 'appIntro.next')}</ThemedText>
        </Pressable>
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  forceRoot: {
    flex: 1,
    alignItems: 'center',
    justifyContent: 'center',
    paddingHorizontal: Spacing.four,
    gap: Spacing.three,
  },
  forceTitle: { fontSize: ms(28), lineHeight: ms(36), textAlign: 'center' },
  forceMessage: { fontSize: ms(16), lineHeight: ms(24), maxWidth: 320, textAlign: 'center' },
  forceVersion: { fontSize: ms(14), lineHeight: ms(20), textAlign: 'center' },
  forceButton: {
    minWidth: 220,
    borderRadius: 12,
    paddingVertical: Spacing.three,
    paddingHorizontal: Spacing.four,
    alignItems: 'center',
  },
  buttonLabel: { color: ONBOARDING_BUTTON_LABEL, fontSize: ms(16), fontWeight: 700, fontFamily: Fonts.rounded },
  centerScroll: { flexGrow: 1, alignItems: 'center', justifyContent: 'center', padding: Spacing.four },
  narrow: { width: '100%', maxWidth: 420, gap: Spacing.two },
  eyebrow: { fontSize: ms(12), fontWeight: 700, letterSpacing: 1.4 },
  serifTitle: { fontFamily: Fonts.serif, fontSize: ms(32), lineHeight: ms(40) },
  options: { gap: Spacing.two, marginTop: Spacing.three, marginBottom: Spacing.three },
  option: {
    minHeight: 64,
    borderRadius: 14,
    borderWidth: 2,
    flexDirection: 'row',
    alignItems: 'center',
    paddingHorizontal: Spacing.three,
    paddingVertical: Spacing.two,
    gap: Spacing.three,
  },
  optionTexts: { flex: 1 },
  optionLabel: { fontSize: ms(18), fontWeight: 600 },
  radio: { width: 22, height: 22, borderRadius: 11, borderWidth: 2, alignItems: 'center', justifyContent: 'center' },
  radioDot: { width: 12, height: 12, borderRadius: 6, backgroundColor: ONBOARDING_ACCENT },
  primary: {
    minHeight: 52,
    borderRadius: 14,
    backgroundColor: ONBOARDING_ACCENT,
    alignItems: 'center',
    justifyContent: 'center',
    paddingHorizontal: Spacing.four,
  },
  introRoot: { flex: 1 },
  topBar: {
    flexDirection: 'row',
    justifyContent: 'space-between',
    alignItems: 'center',
    paddingHorizontal: Spacing.four,
    paddingTop: Spacing.four,
    minHeight: 48,
  },
  skip: { fontSize: ms(15), fontWeight: 600 },
  slides: { flex: 1 },
  slide: { alignItems: 'center', justifyContent: 'center', padding: Spacing.four },
  slideContent: { width: '100%', maxWidth: 420, alignItems: 'center', gap: Spacing.three },
  iconCircle: { width: 112, height: 112, borderRadius: 56, alignItems: 'center', justifyContent: 'center' },
  step: {
    color: ONBOARDING_ACCENT,
    backgroundColor: ONBOARDING_STEP_BACKING,
    fontSize: ms(12),
    fontWeight: 700,
    letterSpacing: 1.4,
    borderRadius: 999,
    overflow: 'hidden',
    paddingHorizontal: Spacing.two,
    paddingVertical: Spacing.half,
  },
  slideTitle: { fontFamily: Fonts.serif, fontSize: ms(28), lineHeight: ms(36), textAlign: 'center' },
  slideBody: { fontSize: ms(15), lineHeight: ms(23), textAlign: 'center' },
  footer: { alignItems: 'center', gap: Spacing.three, padding: Spacing.four },
  dots: { flexDirection: 'row', gap: Spacing.one },
  dot: { height: 8, borderRadius: 4 },
  introButton: { width: '100%', maxWidth: 420 },
});
