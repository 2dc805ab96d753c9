import { ReviewScreen } from '../web/books/ReviewScreen';

export default function Screen() {
  return <ReviewScreen />;
}
