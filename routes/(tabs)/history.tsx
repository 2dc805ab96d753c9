import { HistoryScreen } from '../../web/engine/HistoryScreen';

export default function Screen() {
  return <HistoryScreen />;
}
