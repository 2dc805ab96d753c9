import { BookItemRoute } from '../../../../web/reader/BookItemRoute';
import { SolveTrainerScreen } from '../../../../web/training/SolveTrainerScreen';

export default function Screen() {
  return <BookItemRoute mode="solve" solveScreen={(props) => <SolveTrainerScreen {...props} />} />;
}
