import { XqipuOpeningsScreen } from '../../web/books/OpeningScreens';

export default function Screen() {
  return <XqipuOpeningsScreen />;
}
