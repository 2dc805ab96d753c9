import { AddBookScreen } from '../web/workbench/AddBookScreen';

export default function Screen() {
  return <AddBookScreen />;
}
