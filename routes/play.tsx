import { useLocalSearchParams } from 'expo-router';
import { PlayScreen } from '../web/play/PlayScreen';

const first = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v);

export default function Screen() {
  const params = useLocalSearchParams<{ fen?: string; title?: string; book?: string; id?: string }>();
  return (
    <PlayScreen fen={first(params.fen)} title={first(params.title)} book={first(params.book)} id={first(params.id)} />
  );
}
