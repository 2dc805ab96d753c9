import { BoardSkinPicker } from '../../web/board/BoardSkinPicker';
import { ExploreScreen } from '../../web/shell/ExploreScreen';

export default function Explore() {
  return <ExploreScreen boardSkinPicker={<BoardSkinPicker />} />;
}
