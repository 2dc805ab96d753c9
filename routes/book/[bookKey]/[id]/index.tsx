import { Redirect, useLocalSearchParams } from 'expo-router';
import { BookItemRoute } from '../../../../web/reader/BookItemRoute';

export default function BookItem() {
  const { bookKey, id, mode } = useLocalSearchParams<{ bookKey?: string; id?: string; mode?: string }>();
  if (mode === 'solve' && bookKey && id) {
    return <Redirect href={{ pathname: '/book/[bookKey]/[id]/solve', params: { bookKey, id } }} />;
  }
  return <BookItemRoute mode="study" />;
}
