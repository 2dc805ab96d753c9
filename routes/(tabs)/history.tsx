import { PlaceholderScreen } from '../../web/frame/PlaceholderScreen';

export default function Screen() {
  return <PlaceholderScreen titleKey="history.title" testID="aso.screen.history" inStack={false} />;
}
