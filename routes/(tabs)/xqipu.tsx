import { XqipuOpeningsScreen } from '../../web/reader/OpeningScreens';

export default function Screen() {
  return <XqipuOpeningsScreen />;
}
