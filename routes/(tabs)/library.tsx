import { PlaceholderScreen } from '../../web/shell/PlaceholderScreen';

export default function Screen() {
  return <PlaceholderScreen titleKey="library.catalogTitle" testID="aso.screen.library" inStack={false} />;
}
