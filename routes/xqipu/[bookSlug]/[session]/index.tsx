import { useLocalSearchParams } from 'expo-router';
import { XqipuSessionScreen } from '../../../../web/reader/OpeningScreens';

export default function Screen() {
  const { bookSlug, session } = useLocalSearchParams<{ bookSlug?: string; session?: string }>();
  return (
    <XqipuSessionScreen slug={String(bookSlug ?? '')} session={/^\d+$/.test(String(session)) ? Number(session) : NaN} />
  );
}
