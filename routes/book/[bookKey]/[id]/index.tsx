import { Redirect, useLocalSearchParams } from 'expo-router';
import { PlaceholderScreen } from '../../../../web/frame/PlaceholderScreen';

export default function BookItem() {
  const { bookKey, id, mode } = useLocalSearchParams<{ bookKey?: string; id?: string; mode?: string }>();
  if (mode === 'solve' && bookKey && id) {
    return <Redirect href={{ pathname: '/book/[bookKey]/[id]/solve', params: { bookKey, id } }} />;
  }
  return <PlaceholderScreen titleKey="library.catalogTitle" testID="aso.screen.cuc-viewer" />;
}
