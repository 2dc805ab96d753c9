// A book's reading guide: six full-width slides in a horizontal pager, dots
// and a button that goes on or, on the last slide, finishes.
import { useRef, useState } from 'react';
import { GUIDE_BUTTON } from '../platform/readableColors';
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
import { Fonts, Spacing, ThemedText, WoodScreen, ms } from '../platform/themeKit';
import { bookGuideI18nKey, getBookGuide } from '../content/bookGuides';
import { PAGER_DOT } from '../platform/colors';

const GOLD = GUIDE_BUTTON.background;
/** A slide is the current one once this share of it is in view. */
const CURRENT_SHARE = 0.6;

export function currentSlide(offsetX: number, width: number, current: number): number {
  if (!(width > 0)) return current;
  const base = Math.floor(offsetX / width);
  const shown = 1 - (offsetX / width - base);
  if (shown >= CURRENT_SHARE) return base;
  return 1 - shown >= CURRENT_SHARE ? base + 1 : current;
}

export function BookGuideScreen({
  bookKey,
  onMarkSeen,
  onDone,
}: {
  bookKey: string;
  onMarkSeen: () => void;
  onDone: () => void;
}) {
  const { t } = useTranslation();
  const { width } = useWindowDimensions();
  const guide = getBookGuide(bookKey);
  const [index, setIndex] = useState(0);
  const pager = useRef<ScrollView>(null);
  // While the pager scrolls to a slide by itself, only its arrival counts.
  const target = useRef<number | null>(null);
  if (!guide || guide.slides.length === 0) return null;
  const key = bookGuideI18nKey(bookKey);
  const total = guide.slides.length;
  const last = index >= total - 1;
  const finish = () => {
    onMarkSeen();
    onDone();
  };
  const onScroll = (e: NativeSyntheticEvent<NativeScrollEvent>) => {
    const next = currentSlide(e.nativeEvent.contentOffset.x, width, index);
    if (target.current !== null) {
      if (next !== target.current) return;
      target.current = null;
    }
    if (next !== index) setIndex(Math.max(0, Math.min(total - 1, next)));
  };
  const goNext = () => {
    // Read from the ref: two quick presses must move two slides.
    const next = Math.min(total - 1, (target.current ?? index) + 1);
    target.current = next;
    setIndex(next);
    pager.current?.scrollTo({ x: next * width, animated: true });
  };
  return (
    <WoodScreen testID="aso.screen.book-guide">
      <View style={styles.top}>
        <ThemedText themeColor="textSecondary" style={styles.eyebrow}>
          {t(`bookGuide.books.${key}.title`).toLocaleUpperCase()}
        </ThemedText>
        {!last ? (
          <Pressable accessibilityRole="button" onPress={finish} testID="guide.skip" hitSlop={8}>
            <ThemedText themeColor="textSecondary">{t('bookGuide.skip')}</ThemedText>
          </Pressable>
        ) : null}
      </View>
      <ScrollView
        ref={pager}
        horizontal
        pagingEnabled
        showsHorizontalScrollIndicator={false}
        onScroll={onScroll}
        scrollEventThrottle={32}
        style={styles.fill}
      >
        {guide.slides.map((slide, i) => (
          <View key={slide.key} style={[styles.slide, { width }]} testID={`guide.slide.${i + 1}`}>
            <View style={styles.circle}>
              <Ionicons name={slide.icon as never} size={52} color={GOLD} />
            </View>
            <ThemedText type="small" themeColor="textSecondary">
              {t('bookGuide.step', { current: i + 1, total })}
            </ThemedText>
            <ThemedText style={styles.title}>{t(`bookGuide.books.${key}.slides.${slide.key}.title`)}</ThemedText>
            <ThemedText themeColor="textSecondary" style={styles.body}>
              {t(`bookGuide.books.${key}.slides.${slide.key}.body`)}
            </ThemedText>
          </View>
        ))}
      </ScrollView>
      <View style={styles.bottom}>
        <View style={styles.dots}>
          {guide.slides.map((slide, i) => (
            <View key={slide.key} style={[styles.dot, i === index ? styles.dotCurrent : null]} />
          ))}
        </View>
        <Pressable
          accessibilityRole="button"
          onPress={last ? finish : goNext}
          testID="guide.next"
          style={({ pressed }) => [styles.button, { opacity: pressed ? 0.8 : 1 }]}
        >
          <ThemedText style={styles.buttonText}>{t(last ? 'bookGuide.done' : 'bookGuide.next')}</ThemedText>
        </Pressable>
      </View>
    </WoodScreen>
  );
}

const styles = StyleSheet.create({
  fill: { flex: 1 },
  top: {
    flexDirection: 'row',
    alignItems: 'center',
    justifyContent: 'space-between',
    paddingHorizontal: Spacing.four,
    paddingTop: Spacing.four,
    minHeight: 56,
  },
  eyebrow: { fontSize: ms(12), fontWeight: 700, letterSpacing: 1.4, flex: 1 },
  slide: { alignItems: 'center', justifyContent: 'center', paddingHorizontal: Spacing.five, gap: Spacing.three },
  circle: {
    width: 112,
    height: 112,
    borderRadius: 56,
    alignItems: 'center',
    justifyContent: 'center',
    backgroundColor: GOLD + '22',
  },
  title: { fontFamily: Fonts.serif, fontSize: ms(26), lineHeight: ms(34), fontWeight: 700, textAlign: 'center' },
  body: { fontSize: ms(16), lineHeight: ms(24), textAlign: 'center', maxWidth: 560 },
  bottom: { alignItems: 'center', gap: Spacing.three, paddingBottom: Spacing.five },
  dots: { flexDirection: 'row', gap: 6 },
  dot: { width: 8, height: 8, borderRadius: 4, backgroundColor: PAGER_DOT },
  dotCurrent: { width: 22, backgroundColor: GOLD },
  button: {
    backgroundColor: GOLD,
    borderRadius: 12,
    paddingVertical: Spacing.three,
    paddingHorizontal: Spacing.five,
    minWidth: 220,
    alignItems: 'center',
  },
  buttonText: { color: GUIDE_BUTTON.label, fontWeight: 700 },
});
