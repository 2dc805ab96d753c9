import { ReviewScreen } from '../web/training/ReviewScreen';

export default function Screen() {
  return <ReviewScreen />;
}
