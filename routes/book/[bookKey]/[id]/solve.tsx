import { PlaceholderScreen } from '../../../../web/shell/PlaceholderScreen';

export default function Screen() {
  return <PlaceholderScreen titleKey="solve.title" testID="aso.screen.solve" />;
}
