import { useLocalSearchParams } from 'expo-router';
import { UserBookCatalogScreen } from '../../../web/workbench/UserBookCatalogScreen';

export default function Screen() {
  const { id } = useLocalSearchParams<{ id?: string }>();
  return <UserBookCatalogScreen bookId={String(id ?? '')} />;
}
