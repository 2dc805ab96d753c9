import { Redirect, useLocalSearchParams } from 'expo-router';
import { OverlayCheckScreen } from '../../web/books/OverlayCheckScreen';
import { TEST_HOOKS_ENABLED } from '../../web/platform/testHooks';

// Test builds only: /dev/book-overlays?book=<book key>&item=<id> shows a book's
// titles and an item's comments in the interface language; any other build leads home.
export default function BookOverlays() {
  const { book, item } = useLocalSearchParams<{ book?: string; item?: string }>();
  if (!TEST_HOOKS_ENABLED) return <Redirect href="/" />;
  return <OverlayCheckScreen bookKey={book ?? 'vkr'} itemId={Number(item) || 1} />;
}
