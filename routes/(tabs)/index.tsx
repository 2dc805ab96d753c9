import { HomeScreen } from '../../web/books/HomeScreen';

export default function Screen() {
  return <HomeScreen />;
}
