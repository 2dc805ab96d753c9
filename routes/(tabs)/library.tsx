import { LibraryScreen } from '../../web/books/LibraryScreen';

export default function Screen() {
  return <LibraryScreen />;
}
