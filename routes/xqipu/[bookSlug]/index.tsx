import { useLocalSearchParams } from 'expo-router';
import { XqipuSessionsScreen } from '../../../web/reader/OpeningScreens';

export default function Screen() {
  const { bookSlug } = useLocalSearchParams<{ bookSlug?: string }>();
  return <XqipuSessionsScreen slug={String(bookSlug ?? '')} />;
}
