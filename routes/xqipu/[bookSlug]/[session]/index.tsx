import { PlaceholderScreen } from '../../../../web/shell/PlaceholderScreen';

export default function Screen() {
  return <PlaceholderScreen titleKey="xqipu.title" />;
}
