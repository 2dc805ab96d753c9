import { PlaceholderScreen } from '../../web/frame/PlaceholderScreen';

export default function Screen() {
  return <PlaceholderScreen titleKey="tabs.home" testID="aso.screen.home" inStack={false} />;
}
