import { PlaceholderScreen } from '../../../../web/frame/PlaceholderScreen';

export default function Screen() {
  return <PlaceholderScreen titleKey="solve.title" testID="aso.screen.solve" />;
}
