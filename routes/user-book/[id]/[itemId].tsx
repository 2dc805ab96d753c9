import { useLocalSearchParams } from 'expo-router';
import { UserBookItemScreen } from '../../../web/workbench/UserBookItemScreen';

export default function Screen() {
  const { id, itemId } = useLocalSearchParams<{ id?: string; itemId?: string }>();
  return <UserBookItemScreen bookId={String(id ?? '')} itemId={String(itemId ?? '')} />;
}
