import { PlaceholderScreen } from '../web/frame/PlaceholderScreen';

export default function Screen() {
  return <PlaceholderScreen titleKey="gameReview.title" testID="aso.screen.game-review" />;
}
