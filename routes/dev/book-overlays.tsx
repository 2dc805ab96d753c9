import { useLocalSearchParams } from 'expo-router';
import { OverlayCheckScreen } from '../../web/books/OverlayCheckScreen';

// /dev/book-overlays?book=<book key>&item=<id>: a book's titles and an item's
// comments in the interface language (developer use).
export default function BookOverlays() {
  const { book, item } = useLocalSearchParams<{ book?: string; item?: string }>();
  return <OverlayCheckScreen bookKey={book ?? 'vkr'} itemId={Number(item) || 1} />;
}
