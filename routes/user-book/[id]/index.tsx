import { PlaceholderScreen } from '../../../web/frame/PlaceholderScreen';

export default function Screen() {
  return <PlaceholderScreen titleKey="library.myBooksTitle" />;
}
