import { useLocalSearchParams } from 'expo-router';
import { GameReviewScreen } from '../web/review/GameReviewScreen';

const first = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v);

export default function Screen() {
  const p = useLocalSearchParams<{
    id?: string;
    savedId?: string;
    userBookItemId?: string;
    tree?: string;
    fen?: string;
    moves?: string;
    title?: string;
  }>();
  return (
    <GameReviewScreen
      params={{
        id: first(p.id),
        savedId: first(p.savedId),
        userBookItemId: first(p.userBookItemId),
        tree: first(p.tree),
        fen: first(p.fen),
        moves: first(p.moves),
        title: first(p.title),
      }}
    />
  );
}
