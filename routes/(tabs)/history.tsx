import { HistoryScreen } from '../../web/history/HistoryScreen';

export default function Screen() {
  return <HistoryScreen />;
}
