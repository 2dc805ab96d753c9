import { Stack, useLocalSearchParams, useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { ThemedText } from '../../../web/platform/themeKit';
import { stackOptions } from '../../../web/platform/navigation';
import { catalogBookKeyFromPath } from '../../../web/content/bookRegistry';
import { hasBookGuide } from '../../../web/content/bookGuides';
import { BookGuideScreen } from '../../../web/books/BookGuideScreen';
import { useOnboardingStore } from '../../../web/shell/onboardingStore';

export default function Screen() {
  const { t } = useTranslation();
  const router = useRouter();
  const { bookKey: segment } = useLocalSearchParams<{ bookKey?: string }>();
  const key = segment ? catalogBookKeyFromPath(String(segment)) : null;
  const markSeen = useOnboardingStore((s) => s.markBookGuideSeen);
  if (!key || !hasBookGuide(key)) {
    return (
      <>
        <Stack.Screen options={stackOptions({ title: t('book.notFound') }) as never} />
        <ThemedText style={{ padding: 24 }}>{t('bookGuide.notAvailable')}</ThemedText>
      </>
    );
  }
  return (
    <>
      <Stack.Screen options={{ headerShown: false }} />
      <BookGuideScreen
        bookKey={key}
        onMarkSeen={() => markSeen(key)}
        onDone={() => (router.canGoBack() ? router.back() : router.replace('/'))}
      />
    </>
  );
}
