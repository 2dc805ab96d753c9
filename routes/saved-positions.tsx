import { SavedPositionsScreen } from '../web/workbench/SavedPositionsScreen';

export default function Screen() {
  return <SavedPositionsScreen />;
}
