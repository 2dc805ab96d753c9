import { Stack, useLocalSearchParams } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { ThemedText } from '../../../web/platform/themeKit';
import { stackOptions } from '../../../web/platform/navigation';
import { catalogBookKeyFromPath } from '../../../web/content/bookRegistry';
import { BookCatalogScreen } from '../../../web/books/BookCatalogScreen';
import { useOnboardingStore } from '../../../web/shell/onboardingStore';

export default function Screen() {
  const { t } = useTranslation();
  const { bookKey: segment } = useLocalSearchParams<{ bookKey?: string }>();
  const key = segment ? catalogBookKeyFromPath(String(segment)) : null;
  const ready = useOnboardingStore((s) => s._hasHydrated);
  const seen = useOnboardingStore((s) => (key ? s.seenBookGuides[key] === true : false));
  if (!key) {
    return (
      <>
        <Stack.Screen options={stackOptions({ title: t('book.notFound') }) as never} />
        <ThemedText style={{ padding: 24 }}>
          {t('book.notFoundBookSegment', { segment: String(segment ?? '') })}
        </ThemedText>
      </>
    );
  }
  return <BookCatalogScreen bookKey={key} guideSeen={ready ? seen : null} />;
}
